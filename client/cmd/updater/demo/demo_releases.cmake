# Writes three local release folders for one component, each laid out as a release server serves
# them (<channel>/version, <channel>/<release>/<os>-<arch>/release-manifest.json with .sig and
# .chain.pem), signed with `updater sign`:
#   none       the component at CURRENT_VERSION: nothing to install
#   available  the component at NEWER_VERSION, with PAYLOAD packed as its update
#   failed     a newer release whose manifest was changed after signing: verification fails
# cmake -DUPDATER=<updater> -DCHAIN_DIR=<signing_chain.cmake's DIR> -DOUT=<folder> -DOUT_URL=<its file address>
#       -DPAYLOAD=<file>
#       -DCOMPONENT=<name> -DCHANNEL=<name> -DCURRENT_VERSION=<x.y.z> -DNEWER_VERSION=<x.y.z>
#       -DOS=<os> -DARCH=<arch> [-DSTRIP=<strip program>] -P demo_releases.cmake
foreach(var UPDATER CHAIN_DIR OUT OUT_URL PAYLOAD COMPONENT CHANNEL CURRENT_VERSION NEWER_VERSION OS ARCH)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "demo_releases: ${var} is required")
  endif()
endforeach()
foreach(var COMPONENT CHANNEL CURRENT_VERSION NEWER_VERSION OS ARCH)
  if(NOT "${${var}}" MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$")
    message(FATAL_ERROR "demo_releases: ${var} is not a plain name: ${${var}}")
  endif()
endforeach()
get_filename_component(payload_name "${PAYLOAD}" NAME)
set(platform "${OS}-${ARCH}")

# The update archive: the payload alone, stripped of debug data when a strip program is given.
set(archive_dir "${OUT}/available/${CHANNEL}/demo-${NEWER_VERSION}/${platform}")
set(archive "${archive_dir}/${COMPONENT}.tar.gz")
set(staging "${OUT}/.payload")
file(REMOVE_RECURSE "${OUT}/none" "${OUT}/available" "${OUT}/failed" "${staging}")
file(MAKE_DIRECTORY "${staging}" "${archive_dir}")
file(COPY "${PAYLOAD}" DESTINATION "${staging}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(DEFINED STRIP AND NOT "${STRIP}" STREQUAL "")
  execute_process(COMMAND "${STRIP}" --strip-debug "${staging}/${payload_name}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo_releases: ${STRIP} failed on the payload")
  endif()
endif()
file(SIZE "${staging}/${payload_name}" payload_size)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar czf "${archive}" --format=pax "--mtime=2026-01-01 00:00:00 UTC"
    -- "${payload_name}"
  WORKING_DIRECTORY "${staging}" RESULT_VARIABLE rc)
file(REMOVE_RECURSE "${staging}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo_releases: packing the payload failed")
endif()
file(SHA256 "${archive}" archive_sha256)
file(SIZE "${archive}" archive_size)
set(archive_url "${OUT_URL}/available/${CHANNEL}/demo-${NEWER_VERSION}/${platform}/${COMPONENT}.tar.gz")
string(TIMESTAMP published_at "%Y-%m-%dT%H:%M:%SZ" UTC)

# manifest(<output variable> <release id> <version>)
function(manifest out release version)
  set(${out} "{
  \"schema_version\": 1,
  \"release_id\": \"${release}\",
  \"product_version\": \"${version}\",
  \"channel\": \"${CHANNEL}\",
  \"published_at\": \"${published_at}\",
  \"min_updater_version\": \"1.0.0\",
  \"rollback_policy\": \"allowed\",
  \"activation_mode\": \"replace_target\",
  \"components\": [{\"name\": \"${COMPONENT}\", \"version\": \"${version}\"}],
  \"artifacts\": [{
    \"component\": \"${COMPONENT}\",
    \"purpose\": \"update\",
    \"os\": \"${OS}\",
    \"arch\": \"${ARCH}\",
    \"package_type\": \"tar.gz\",
    \"url\": \"${archive_url}\",
    \"sha256\": \"${archive_sha256}\",
    \"size\": ${archive_size},
    \"unpacked_size\": ${payload_size},
    \"payload_path\": \"${payload_name}\",
    \"launch_path\": \".\",
    \"health_check\": {\"executable\": \"${payload_name}\", \"args\": [\"-version\"], \"timeout_seconds\": 30}
  }]
}
" PARENT_SCOPE)
endfunction()

# publish(<state> <release id> <manifest text>): writes, signs and points the channel at it.
function(publish state release text)
  set(dir "${OUT}/${state}/${CHANNEL}/${release}/${platform}")
  set(path "${dir}/release-manifest.json")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${path}" "${text}")
  file(COPY_FILE "${CHAIN_DIR}/chain.pem" "${path}.chain.pem")
  execute_process(COMMAND "${UPDATER}" sign --private-key "${CHAIN_DIR}/release-leaf-key.pem"
      --certificate-chain "${path}.chain.pem" --manifest "${path}" --signature "${path}.sig"
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo_releases: updater sign failed: ${err}")
  endif()
  file(WRITE "${OUT}/${state}/${CHANNEL}/version" "${release}\n")
endfunction()

manifest(text "demo-${CURRENT_VERSION}" "${CURRENT_VERSION}")
publish(none "demo-${CURRENT_VERSION}" "${text}")

manifest(text "demo-${NEWER_VERSION}" "${NEWER_VERSION}")
publish(available "demo-${NEWER_VERSION}" "${text}")

# Signed as the newer release, then its version raised: the signature no longer covers the bytes.
publish(failed "demo-${NEWER_VERSION}" "${text}")
string(REPLACE "\"product_version\": \"${NEWER_VERSION}\"" "\"product_version\": \"${NEWER_VERSION}-tampered\""
  tampered "${text}")
file(WRITE "${OUT}/failed/${CHANNEL}/demo-${NEWER_VERSION}/${platform}/release-manifest.json" "${tampered}")

# The release address of a demo build names "current"; the run scripts point it at the state to show.
if(NOT IS_SYMLINK "${OUT}/current")
  file(CREATE_LINK available "${OUT}/current" SYMBOLIC)
endif()

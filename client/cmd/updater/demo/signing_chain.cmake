# Makes a throwaway signing chain for local demo releases: a root, a platform CA and a release leaf
# carrying the release-signing usage and the platform extension, as the updater checks them.
# cmake -DDIR=<folder> -DRELEASE_OID=<dotted> -DPLATFORM_OID=<dotted> [-DPLATFORM=linux] -P signing_chain.cmake
# An existing complete chain in DIR is kept, so that releases signed earlier stay valid.
foreach(var DIR RELEASE_OID PLATFORM_OID)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "signing_chain: ${var} is required")
  endif()
endforeach()
if(NOT DEFINED PLATFORM)
  set(PLATFORM linux)
endif()
foreach(oid RELEASE_OID PLATFORM_OID)
  if(NOT "${${oid}}" MATCHES "^[0-9]+(\\.[0-9]+)+$")
    message(FATAL_ERROR "signing_chain: ${oid} is not a dotted object identifier: ${${oid}}")
  endif()
endforeach()
if(NOT PLATFORM MATCHES "^[a-z0-9]+$")
  message(FATAL_ERROR "signing_chain: invalid platform name: ${PLATFORM}")
endif()

# A chain made for other identifiers or another platform is made again.
set(identity "${RELEASE_OID} ${PLATFORM_OID} ${PLATFORM}\n")
set(complete FALSE)
if(EXISTS "${DIR}/identity.txt")
  file(READ "${DIR}/identity.txt" made_for)
  if(made_for STREQUAL identity)
    set(complete TRUE)
  endif()
endif()
foreach(name root-ca.pem platform-ca.pem release-leaf.pem release-leaf-key.pem chain.pem)
  if(NOT EXISTS "${DIR}/${name}")
    set(complete FALSE)
  endif()
endforeach()
if(complete)
  return()
endif()

find_program(OPENSSL openssl REQUIRED)
file(MAKE_DIRECTORY "${DIR}")
file(CHMOD "${DIR}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(run_openssl)
  execute_process(COMMAND "${OPENSSL}" ${ARGN} WORKING_DIRECTORY "${DIR}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "signing_chain: openssl ${ARGV0} failed: ${err}")
  endif()
endfunction()

function(new_key name)
  # The key file is private from the moment it exists.
  file(WRITE "${DIR}/${name}" "")
  file(CHMOD "${DIR}/${name}" PERMISSIONS OWNER_READ OWNER_WRITE)
  run_openssl(genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "${name}")
endfunction()

file(WRITE "${DIR}/extensions.cnf" "\
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash

[platform_ca]
basicConstraints = critical,CA:TRUE,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid

[release_leaf]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = ${RELEASE_OID}
authorityKeyIdentifier = keyid
${PLATFORM_OID} = ASN1:UTF8String:${PLATFORM}
")

new_key(root-ca-key.pem)
run_openssl(req -new -x509 -key root-ca-key.pem -subj "/CN=Corvane Demo Root CA" -days 3650
  -config extensions.cnf -extensions root -out root-ca.pem)

new_key(platform-ca-key.pem)
run_openssl(req -new -key platform-ca-key.pem -subj "/CN=Corvane Demo Platform CA" -out platform-ca.csr)
run_openssl(x509 -req -in platform-ca.csr -CA root-ca.pem -CAkey root-ca-key.pem -CAcreateserial -days 3650
  -extfile extensions.cnf -extensions platform_ca -out platform-ca.pem)

new_key(release-leaf-key.pem)
run_openssl(req -new -key release-leaf-key.pem -subj "/CN=Corvane Demo Release Leaf" -out release-leaf.csr)
run_openssl(x509 -req -in release-leaf.csr -CA platform-ca.pem -CAkey platform-ca-key.pem -CAcreateserial
  -days 825 -extfile extensions.cnf -extensions release_leaf -out release-leaf.pem)

file(READ "${DIR}/release-leaf.pem" leaf)
file(READ "${DIR}/platform-ca.pem" platform_ca)
file(WRITE "${DIR}/chain.pem" "${leaf}${platform_ca}")
file(REMOVE "${DIR}/platform-ca.csr" "${DIR}/release-leaf.csr")
file(WRITE "${DIR}/identity.txt" "${identity}")

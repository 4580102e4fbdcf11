/*
 * Installs a release, switches back to the previous one and repairs a run that was killed halfway.
 * Install and Rollback both take the lock, call recoverInterrupted and then work from the state
 * file. Writing that state is the commit; the journal merely tells the next run how far this one
 * got. A versioned release is moved into the versions folder, while replace_target swaps the
 * payload with TargetPath and keeps the old installation under rollback. That mode needs a first
 * state from InitializeExisting before Install accepts it.
 */
#include "update/installer.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "update/extract.h"
#include "update/paths.h"
#include "update/version.h"

namespace update {

namespace {

// A rename never copies, so it fails when the two paths lie on different file systems. For
// replace_target, TargetPath must therefore share one with InstallRoot.
Error renamePath(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return Error("rename " + from + " " + to + ": " + errnoText(errno), errno == ENOENT ? Error::Kind::notExist
                                                                                             : Error::Kind::generic);
    }
    return {};
}

// Deletes the staging folder on every way out of an installation.
struct StagingCleanup {
    std::string path;
    // After a versioned install the folder has already been moved away, which removeAll accepts.
    // After a replacement it still holds whatever the archive contained besides the payload.
    ~StagingCleanup()
    {
        if (!path.empty()) {
            (void)removeAll(path);
        }
    }
};

}  // namespace

// lstat does not follow links, so a dangling link counts as existing. Every lstat failure gives
// false, not just a missing path.
bool pathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Deletes depth first and treats a missing path as success, so callers need not check beforehand.
// Because of lstat a symbolic link is unlinked itself and its target stays untouched. The first
// failure ends the walk and leaves the rest in place.
Error removeAll(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? Error() : sysError("lstat", path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        DIR* d = ::opendir(path.c_str());
        if (d == nullptr) {
            return sysError("open", path, errno);
        }
        // Names are collected and the folder closed before descending, so a deep tree does not
        // hold one open descriptor per level, and nothing is deleted while the listing is being
        // read.
        std::vector<std::string> names;
        while (dirent* ent = ::readdir(d)) {
            const std::string n = ent->d_name;
            if (n != "." && n != "..") {
                names.push_back(n);
            }
        }
        ::closedir(d);
        for (const auto& n : names) {
            if (auto err = removeAll(path + "/" + n)) {
                return err;
            }
        }
        if (::rmdir(path.c_str()) != 0 && errno != ENOENT) {
            return sysError("unlinkat", path, errno);
        }
        return {};
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return sysError("unlinkat", path, errno);
    }
    return {};
}

// Leaves an empty folder with mode 0700 at dir, whatever was there before. Since this deletes
// recursively, dir must lie strictly below parent: for parent R/staging, R/staging/r1 gives "r1"
// and passes, while the parent itself (".") and anything beginning with "../" are refused.
Error replaceManagedDir(const std::string& dir, const std::string& parent)
{
    const auto rel = relativePath(parent, dir);
    if (!rel || *rel == "." || *rel == ".." || rel->starts_with("../")) {
        return Error("拒绝清理非 staging 目录");
    }
    if (auto err = removeAll(dir)) {
        return wrap("清理旧 staging", err);
    }
    return makeDirs(dir, 0700);
}

std::string Installer::versionsDir() const
{
    return joinPath(InstallRoot, "versions");
}

std::string Installer::stagingDir(const std::string& releaseID) const
{
    return joinPath(joinPath(InstallRoot, "staging"), releaseID);
}

std::string Installer::rollbackDir(const std::string& releaseID) const
{
    return joinPath(joinPath(InstallRoot, "rollback"), releaseID);
}

std::string Installer::rollbackPayloadPath(const std::string& releaseID) const
{
    return joinPath(rollbackDir(releaseID), "payload");
}

// recoverInterrupted chooses its repair by the recorded stage, so a stage has to be on disk before
// the step it announces. Callers therefore stop when such a record fails, but ignore a failure to
// record a result.
Error Installer::recordJournal(const std::string& releaseID, const char* stage, const std::string& errorCode) const
{
    Journal j;
    j.ReleaseID = releaseID;
    j.Stage = stage;
    j.ErrorCode = errorCode;
    j.UpdatedAt = Timestamp::nowLocal();
    return writeJournal(InstallRoot, j);
}

// Brings the disk back in line with the state file after a killed run. It expects the caller to
// hold the lock, as it moves installations. With an unreadable journal, a finished stage or an
// invalid release ID it changes nothing and reports success; an error means the repair is
// incomplete and the caller must not go on.
Error Installer::recoverInterrupted() const
{
    auto journal = readJournal(InstallRoot);
    if (!journal.ok()) {
        return {};
    }
    const Journal& j = journal.value();
    const bool installing = j.Stage == kStageExtracting || j.Stage == kStageDeactivating || j.Stage == kStageActivated;
    const bool rollingBack = j.Stage == kStageRollingBack;
    // The ID becomes part of paths that are deleted below, so it must be a valid identifier first.
    if ((!installing && !rollingBack) || !isIdentifier(j.ReleaseID)) {
        return {};
    }
    auto stateRead = readState(InstallRoot);
    if (!stateRead.ok()) {
        return {};  // the operation itself reports the unreadable state
    }
    const State& state = stateRead.value();
    // Past extraction, a state that already names this release proves the commit happened. The
    // extracting stage is left out because there the match means something else: the active
    // release was being installed a second time.
    if (installing && j.Stage != kStageExtracting && state.ActiveReleaseID == j.ReleaseID) {
        return recordJournal(j.ReleaseID, kStageCommitted);  // only the last record was lost
    }
    // For a rollback the journal names the release being restored, so a match again means the
    // state was written.
    if (rollingBack && state.ActiveReleaseID == j.ReleaseID) {
        return recordJournal(j.ReleaseID, kStageRolledBack);
    }
    const std::string active = state.ActiveReleaseID;
    if (state.ActivationMode == kModeReplaceTarget && isIdentifier(active) && isAbsoluteRoot(TargetPath)) {
        const std::string backup = rollbackPayloadPath(active);
        // With the active release's installation sitting in its backup place, the run was
        // killed between moving it away and committing; whatever is at the target is the
        // uncommitted replacement.
        if (pathExists(backup)) {
            if (pathExists(TargetPath)) {
                if (rollingBack) {
                    // While rolling back, the target holds the previous release taken out of its
                    // backup. It goes back there, because that may be its sole copy and a later
                    // rollback needs it.
                    const std::string restoreBackup = rollbackPayloadPath(j.ReleaseID);
                    // With the target and both backups present, it cannot be told which copy
                    // belongs where, so nothing is moved.
                    if (pathExists(restoreBackup)) {
                        return Error("恢复中断的更新: 安装目标与两份备份同时存在");
                    }
                    if (auto err = makeDirs(rollbackDir(j.ReleaseID), 0700)) {
                        return wrap("恢复中断的更新", err);
                    }
                    if (auto err = renamePath(TargetPath, restoreBackup)) {
                        return wrap("恢复中断的更新", err);
                    }
                } else {
                    // An uncommitted new release can be unpacked again from its archive, so it is
                    // moved to staging and deleted with it further down.
                    const std::string discard = stagingDir(j.ReleaseID);
                    if (auto err = replaceManagedDir(discard, joinPath(InstallRoot, "staging"))) {
                        return wrap("恢复中断的更新", err);
                    }
                    if (auto err = renamePath(TargetPath, joinPath(discard, "interrupted"))) {
                        return wrap("恢复中断的更新", err);
                    }
                }
            }
            // The target was cleared first, because a rename does not replace a non-empty folder.
            // If the run is killed just before this line, the next one finds the backup without a
            // target and simply repeats this rename.
            if (auto err = renamePath(backup, TargetPath)) {
                return wrap("恢复中断的更新", err);
            }
        }
    }
    // A versioned install stays in the extracting stage until it commits, so the folder may
    // already have been moved. Left there, it would make a retry fail as already installed. The
    // two ID checks protect the folder of the active or previous release when that one was being
    // installed again.
    if (j.Stage == kStageExtracting && state.ActiveReleaseID != j.ReleaseID && state.PreviousReleaseID != j.ReleaseID) {
        // A versioned release moved into place but never recorded in the state.
        const std::string orphan = joinPath(versionsDir(), j.ReleaseID);
        if (pathExists(orphan)) {
            if (auto err = removeAll(orphan)) {
                return wrap("恢复中断的更新", err);
            }
        }
    }
    if (installing) {
        (void)removeAll(stagingDir(j.ReleaseID));
    }
    // Closing the journal with a finished stage keeps the next run from repairing again.
    return recordJournal(j.ReleaseID, kStageFailed, kCodeInterrupted);
}

Error Installer::Install(const Deadline& deadline, const Manifest& manifest, const std::string& archivePath,
                         const Artifact& artifact) const
{
    if (auto err = manifest.Validate()) {
        return err;
    }
    if (artifact.Purpose != kPurposeUpdate) {
        return Error("只允许安装自动更新制品");
    }
    // Looked up before anything on disk changes, although it is needed only for the new state at
    // the end.
    auto componentVersion = manifest.ComponentVersion(artifact.Component);
    if (!componentVersion.ok()) {
        return componentVersion.error();
    }
    if (!isAbsoluteRoot(InstallRoot)) {
        return Error("安装根目录必须是绝对路径");
    }
    updateLock lock;
    if (auto err = acquireUpdateLock(InstallRoot, lock)) {
        return err;
    }
    // Must come before the staging folder is replaced and the journal rewritten, since both may
    // describe the interrupted run.
    if (auto err = recoverInterrupted()) {
        return err;
    }
    if (auto err = makeDirs(versionsDir(), 0700)) {
        return wrap("创建版本目录", err);
    }
    const std::string staging = stagingDir(manifest.ReleaseID);
    if (auto err = replaceManagedDir(staging, joinPath(InstallRoot, "staging"))) {
        return err;
    }
    // Declared after the lock, so it is destroyed before it and the deletion still happens under
    // the lock.
    StagingCleanup cleanup{staging};
    if (auto err = recordJournal(manifest.ReleaseID, kStageExtracting)) {
        return err;
    }
    if (auto err = extractPackage(archivePath, staging, artifact)) {
        (void)recordJournal(manifest.ReleaseID, kStageFailed, kCodeExtractFailed);
        return err;
    }
    // The new release is tried while still in staging, so a failure here leaves the active
    // installation untouched.
    if (auto err = runHealthCheck(deadline, staging, artifact.Health)) {
        (void)recordJournal(manifest.ReleaseID, kStageFailed, kCodeHealthCheckFailed);
        return err;
    }
    auto current = readState(InstallRoot);
    if (!current.ok()) {
        return current.error();
    }
    const State& old = current.value();
    const std::string releaseDir = joinPath(versionsDir(), manifest.ReleaseID);
    if (manifest.ActivationMode == kModeReplaceTarget) {
        if (auto err = activateReplacement(manifest, staging, old, artifact)) {
            return err;
        }
    } else {
        struct stat st {};
        if (::lstat(releaseDir.c_str(), &st) == 0) {
            return Error("目标 release 已经安装");
        }
        // Only a missing folder allows the move; after any other lstat error it is unknown whether
        // the release is there.
        if (errno != ENOENT) {
            return wrap("检查目标 release", sysError("lstat", releaseDir, errno));
        }
        if (auto err = renamePath(staging, releaseDir)) {
            return wrap("提交候选版本目录", err);
        }
    }
    State next;
    // With r1 active, installing r2 gives active r2 and previous r1. Whatever was previous before
    // r1 drops out of the state, so one step back is possible.
    next.PreviousReleaseID = old.ActiveReleaseID;
    next.PreviousProductVersion = old.ProductVersion;
    next.PreviousRollbackPolicy = old.RollbackPolicy;
    next.ActiveReleaseID = manifest.ReleaseID;
    next.ProductVersion = componentVersion.value();
    next.RollbackPolicy = manifest.RollbackPolicy;
    next.ActivationMode = manifest.ActivationMode;
    next.UpdatedAt = Timestamp::nowLocal();
    if (auto err = writeState(InstallRoot, next)) {
        if (manifest.ActivationMode == kModeReplaceTarget) {
            // The files are already swapped but the state still names the old release, so the swap
            // is undone: the new payload goes to its own rollback folder and the old one returns
            // to the target.
            if (auto restore = rollbackReplacement(manifest.ReleaseID, old.ActiveReleaseID)) {
                return Error("提交更新状态失败且恢复旧版本失败: state=" + err.text() + " restore=" + restore.text());
            }
            return err;
        }
        // Put the uncommitted release back into staging (deleted below), so that a retry
        // can install it again instead of finding it "already installed".
        (void)renamePath(releaseDir, staging);
        return err;
    }
    (void)recordJournal(manifest.ReleaseID, kStageCommitted);
    return {};
}

// Swaps the payload into TargetPath with two renames and leaves the old installation in the active
// release's rollback folder. All checks come before the first rename, so a missing payload or
// target is reported while the installation is still in place. The caller writes the state
// afterwards.
Error Installer::activateReplacement(const Manifest& manifest, const std::string& staging, const State& current,
                                     const Artifact& artifact) const
{
    if (!isAbsoluteRoot(TargetPath)) {
        return Error("replace_target 模式需要绝对系统安装目标");
    }
    if (current.ActiveReleaseID.empty()) {
        return Error("系统安装目标尚未初始化，拒绝覆盖");
    }
    if (current.ActivationMode != kModeReplaceTarget) {
        return Error("现有安装不是 replace_target 模式");
    }
    const std::string payload = joinPath(staging, artifact.PayloadPath);
    struct stat st {};
    if (::lstat(payload.c_str(), &st) != 0) {
        return wrap("更新制品缺少 payload", sysError("lstat", payload, errno));
    }
    if (::lstat(TargetPath.c_str(), &st) != 0) {
        return wrap("系统安装目标不存在", sysError("lstat", TargetPath, errno));
    }
    if (auto err = replaceManagedDir(rollbackDir(current.ActiveReleaseID), joinPath(InstallRoot, "rollback"))) {
        return err;
    }
    // Has to precede the first rename: if the run is killed between the two, the target is missing
    // and this record leads the next run to the backup.
    if (auto err = recordJournal(manifest.ReleaseID, kStageDeactivating)) {
        return err;
    }
    const std::string backup = rollbackPayloadPath(current.ActiveReleaseID);
    if (auto err = renamePath(TargetPath, backup)) {
        return wrap("备份当前安装目标", err);
    }
    if (auto err = renamePath(payload, TargetPath)) {
        if (auto restore = renamePath(backup, TargetPath)) {
            return Error("激活新版本失败且恢复旧版本失败: activate=" + err.text() + " restore=" + restore.text());
        }
        return wrap("激活新版本失败，已恢复旧版本", err);
    }
    (void)recordJournal(manifest.ReleaseID, kStageActivated);
    return {};
}

// Exchanges two releases: inPlace moves from the target to its rollback folder, and restore moves
// from its own to the target. Calling it again with the arguments reversed undoes it, which
// Rollback relies on when the state cannot be written.
Error Installer::rollbackReplacement(const std::string& inPlace, const std::string& restore) const
{
    if (!isAbsoluteRoot(TargetPath)) {
        return Error("回滚需要绝对系统安装目标");
    }
    const std::string restoreFrom = rollbackPayloadPath(restore);
    // Checked before the other rollback folder is emptied and the target moved, so a missing
    // backup changes nothing.
    if (!isIdentifier(restore) || !pathExists(restoreFrom)) {
        return Error("previous 版本备份不存在");
    }
    if (auto err = replaceManagedDir(rollbackDir(inPlace), joinPath(InstallRoot, "rollback"))) {
        return err;
    }
    const std::string saved = rollbackPayloadPath(inPlace);
    if (auto err = renamePath(TargetPath, saved)) {
        return wrap("保存当前版本以便恢复", err);
    }
    if (auto err = renamePath(restoreFrom, TargetPath)) {
        if (auto back = renamePath(saved, TargetPath)) {
            return Error("回滚失败且恢复当前版本失败: rollback=" + err.text() + " restore=" + back.text());
        }
        return wrap("回滚失败，已恢复当前版本", err);
    }
    return {};
}

// Swaps the active and previous release, so a second call returns to where the first began,
// provided the policy of the release then active permits it.
Error Installer::Rollback() const
{
    updateLock lock;
    if (auto err = acquireUpdateLock(InstallRoot, lock)) {
        return err;
    }
    if (auto err = recoverInterrupted()) {
        return err;
    }
    auto stateRead = readState(InstallRoot);
    if (!stateRead.ok()) {
        return stateRead.error();
    }
    const State& s = stateRead.value();
    if (s.RollbackPolicy == kPolicyForbidden) {
        return Error("当前版本声明为不可回滚");
    }
    if (s.PreviousReleaseID.empty()) {
        return Error("没有可回滚的 previous 版本");
    }
    const bool replace = s.ActivationMode == kModeReplaceTarget;
    if (replace) {
        if (auto err = recordJournal(s.PreviousReleaseID, kStageRollingBack)) {
            return err;
        }
        if (auto err = rollbackReplacement(s.ActiveReleaseID, s.PreviousReleaseID)) {
            return err;
        }
    } else {
        // Versioned mode moves no files; switching the state is the whole rollback, so the folder
        // it will name must exist.
        struct stat st {};
        if (::stat(joinPath(versionsDir(), s.PreviousReleaseID).c_str(), &st) != 0) {
            return Error("previous 版本目录不存在");
        }
    }
    // The copy keeps the activation mode, and the three pairs are swapped together so that ID,
    // version and policy stay matched.
    State next = s;
    std::swap(next.ActiveReleaseID, next.PreviousReleaseID);
    std::swap(next.ProductVersion, next.PreviousProductVersion);
    std::swap(next.RollbackPolicy, next.PreviousRollbackPolicy);
    next.UpdatedAt = Timestamp::nowLocal();
    if (auto err = writeState(InstallRoot, next)) {
        if (replace) {
            // The journal stays at the rolling-back stage after this. The next run finds no backup
            // of the active release, moves nothing and records the run as failed.
            if (auto restore = rollbackReplacement(s.PreviousReleaseID, s.ActiveReleaseID)) {
                return Error("提交回滚状态失败且恢复当前版本失败: state=" + err.text() + " restore=" + restore.text());
            }
        }
        return err;
    }
    (void)recordJournal(next.ActiveReleaseID, kStageRolledBack);
    return {};
}

// Records an installation that is already in place; no files are moved. The previous fields stay
// empty, so Rollback refuses until an Install has followed.
Error Installer::InitializeExisting(const std::string& releaseID, const std::string& productVersion,
                                    const std::string& rollbackPolicy, const std::string& activationMode) const
{
    if (!isIdentifier(releaseID)) {
        return Error("初始 release_id 无效");
    }
    if (auto v = parseVersion(productVersion); !v.ok()) {
        return v.error();
    }
    if (activationMode != kModeVersioned && activationMode != kModeReplaceTarget) {
        return Error("初始激活模式无效");
    }
    if (activationMode == kModeVersioned) {
        const std::string dir = joinPath(versionsDir(), releaseID);
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) {
            return wrap("初始版本目录不存在", sysError("stat", dir, errno));
        }
    } else {
        if (!isAbsoluteRoot(TargetPath)) {
            return Error("系统安装目标必须是绝对路径");
        }
        struct stat st {};
        if (::stat(TargetPath.c_str(), &st) != 0) {
            return wrap("系统安装目标不存在", sysError("stat", TargetPath, errno));
        }
    }
    updateLock lock;
    if (auto err = acquireUpdateLock(InstallRoot, lock)) {
        return err;
    }
    // Read under the lock, so two simultaneous initializations cannot both find the state empty.
    auto current = readState(InstallRoot);
    if (!current.ok()) {
        return current.error();
    }
    if (!current.value().ActiveReleaseID.empty()) {
        return Error("更新状态已经初始化");
    }
    State s;
    s.ActiveReleaseID = releaseID;
    s.ProductVersion = productVersion;
    s.RollbackPolicy = rollbackPolicy;
    s.ActivationMode = activationMode;
    s.UpdatedAt = Timestamp::nowLocal();
    return writeState(InstallRoot, s);
}

// Takes no lock and repairs nothing, so it reports the last written state even while another run
// is in progress or an interrupted one awaits recovery.
Result<State> Installer::Status() const
{
    if (!isAbsoluteRoot(InstallRoot)) {
        return Error("安装根目录必须是绝对路径");
    }
    return readState(InstallRoot);
}

}  // namespace update

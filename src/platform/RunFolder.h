#pragma once

#include <string>

namespace platform {

// A folder of one running copy of the program inside the data folder, where it alone writes
// and reads its files (COMPARE's hand-over files): "run-" and a random part, 0700. While the
// object lives it holds a lock on the folder, which tells other copies that it is in use; the
// folder and its files are removed when the object goes. A copy that ended without removing its
// folder (a crash, a kill) leaves it unlocked, and the next copy that makes its own removes it.
class RunFolder {
public:
    RunFolder() = default;
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Makes the folder inside dataFolder, after removing the folders there of copies that no
    // longer run. Returns 0, or the error number (the object then holds no folder).
    int Create(const std::string& dataFolder);

    // The folder, ending in '/'; empty without one.
    const std::string& Path() const { return FPath; }

    // Whether the folder is still the one this object made, as it made it: a folder (not a
    // symbolic link) of this user's, 0700, the very folder it holds locked. To be asked before
    // each use of its files; returns 0, or the error number (ENOENT without a folder, EPERM for
    // one that was replaced or opened to others).
    int Verify() const;

    // Removes the folder with the files in it now (the destructor does it otherwise).
    void Remove();

private:
    std::string FPath;
    int FLock = -1;
};

// Whether no other user can write to folder: a folder owned by this user without a write bit
// for its group or others; with exact, also no symbolic link as its last part and no bit for
// the group or others at all (0700). Returns 0, or the error number (EPERM when it is not
// private).
int CheckPrivateFolder(const std::string& folder, bool exact);

// Takes the group's and others' write bits from folder if it is this user's. Returns 0, or the
// error number (EPERM for a folder of another user).
int MakeFolderPrivate(const std::string& folder);

// Removes the folders of copies that no longer run from dataFolder (only folders named as
// RunFolder names them, owned by this user and not locked), with their files. Returns how many.
int RemoveStaleRunFolders(const std::string& dataFolder);

} // namespace platform

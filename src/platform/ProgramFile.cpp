#include "ProgramFile.h"

#include <elf.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

std::optional<std::string> ReadProgramSection(const std::string& fileName, const std::string& section)
{
    // the whole file in one read: a program file is a few megabytes, and reading it a byte at a
    // time costs more than all the rest of the start-up
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::string file;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        file.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < file.size()) {
        const ssize_t n = ::read(fd, file.data() + got, file.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    file.resize(got);
    Elf64_Ehdr eh;
    if (file.size() < sizeof eh)
        return std::nullopt;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
        return std::nullopt;
    auto header = [&](std::size_t i) -> std::optional<Elf64_Shdr> {
        const std::size_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
        if (eh.e_shoff > file.size() || at + sizeof(Elf64_Shdr) > file.size())
            return std::nullopt;
        Elf64_Shdr sh;
        std::memcpy(&sh, file.data() + at, sizeof sh);
        return sh;
    };
    const auto names = header(eh.e_shstrndx);
    if (!names || names->sh_offset > file.size() || names->sh_size > file.size() - names->sh_offset)
        return std::nullopt;
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        const auto sh = header(i);
        if (!sh || sh->sh_name >= names->sh_size)
            return std::nullopt;
        const char* name = file.data() + names->sh_offset + sh->sh_name;
        const std::size_t room = names->sh_size - sh->sh_name;
        if (strnlen(name, room) == section.size() && section.compare(0, section.size(), name, section.size()) == 0) {
            if (sh->sh_type == SHT_NOBITS || sh->sh_offset > file.size() || sh->sh_size > file.size() - sh->sh_offset)
                return std::nullopt;
            return file.substr(sh->sh_offset, sh->sh_size);
        }
    }
    return std::nullopt;
}

void CreateInstanceMarker(const std::string& name)
{
    // a named semaphore stands for a named mutex; it stays open for the life of the process
    sem_t* marker = sem_open(("/" + name).c_str(), O_CREAT, 0600, 1);
    (void)marker;
}

std::string UserAppDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

namespace {

namespace fs = std::filesystem;

bool HoldsProgramData(const fs::path& folder)
{
    std::error_code error;
    return fs::is_directory(folder / "Languages", error) || fs::is_regular_file(folder / "license.txt", error);
}

fs::path InstalledDataFolder(const fs::path& programFolder)
{
    return (programFolder / ".." / "share" / "velquist").lexically_normal();
}

std::string WithoutTrailingSeparator(const fs::path& folder)
{
    std::string name = folder.string();
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name;
}

// the same folder, also through a link (/bin is /usr/bin on most systems)
bool SameFolder(const fs::path& a, const fs::path& b)
{
    if (WithoutTrailingSeparator(a.lexically_normal()) == WithoutTrailingSeparator(b.lexically_normal()))
        return true;
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

} // namespace

std::string ProgramDataFolder(const std::string& programFolder)
{
    const fs::path folder(programFolder);
    if (HoldsProgramData(folder))
        return WithoutTrailingSeparator(folder);
    const fs::path installed = InstalledDataFolder(folder);
    std::error_code error;
    if (fs::is_directory(installed, error))
        return WithoutTrailingSeparator(installed);
    return WithoutTrailingSeparator(folder);
}

bool IsPortableProgramFolder(const std::string& programFolder)
{
    if (programFolder.empty())
        return false;
    static constexpr std::array systemFolders{"/bin",           "/sbin",           "/usr/bin",   "/usr/sbin",
                                              "/usr/local/bin", "/usr/local/sbin", "/usr/games", "/usr/local/games"};
    const fs::path folder(programFolder);
    for (const char* system : systemFolders)
        if (SameFolder(folder, system))
            return false;
    // installed: the data lies under ../share/velquist, not beside the program
    return ProgramDataFolder(programFolder) == WithoutTrailingSeparator(folder);
}

} // namespace platform

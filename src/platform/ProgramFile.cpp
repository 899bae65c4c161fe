#include "ProgramFile.h"

#include <elf.h>
#include <fcntl.h>
#include <semaphore.h>

#include <QStandardPaths>

#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

std::optional<std::string> ReadProgramSection(const std::string& fileName, const std::string& section)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

} // namespace platform

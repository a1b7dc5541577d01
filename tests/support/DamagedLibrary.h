#pragma once

#include <QByteArray>
#include <QList>

#include <cstring>
#include <elf.h>

namespace tallyra::test
{

// A copy of a library of this machine (64-bit ELF) in memory, to be damaged
// where a test says: the code of one of its functions, of the destructors it
// runs as it is unloaded, its header, or its length. Read through its
// section headers, which a library as it is built keeps.
class DamagedLibrary
{
public:
    explicit DamagedLibrary(QByteArray bytes) : bytes_(std::move(bytes))
    {
        valid_ = bytes_.size() >= qsizetype(sizeof(Elf64_Ehdr)) &&
                 std::memcmp(bytes_.constData(), ELFMAG, SELFMAG) == 0 && bytes_.at(EI_CLASS) == ELFCLASS64 &&
                 header().e_shentsize == sizeof(Elf64_Shdr) &&
                 header().e_shoff + quint64(header().e_shnum) * sizeof(Elf64_Shdr) <= quint64(bytes_.size());
    }

    bool valid() const { return valid_; }
    const QByteArray &bytes() const { return bytes_; }
    const Elf64_Ehdr &header() const { return *reinterpret_cast<const Elf64_Ehdr *>(bytes_.constData()); }

    // Where in the file the code of the function `name` (one the library
    // exports) starts; -1 when it has none of that name.
    qint64 functionOffset(const char *name) const
    {
        for (const Elf64_Shdr &symbols : sections(SHT_DYNSYM)) {
            const Elf64_Shdr &names = section(symbols.sh_link);
            for (quint64 at = symbols.sh_offset;
                 at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size; at += sizeof(Elf64_Sym)) {
                const auto &symbol = *reinterpret_cast<const Elf64_Sym *>(bytes_.constData() + at);
                if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_value &&
                    std::strcmp(bytes_.constData() + names.sh_offset + symbol.st_name, name) == 0)
                    return fileOffset(symbol.st_value);
            }
        }
        return -1;
    }

    // Where in the file the code of every destructor starts: the functions
    // its table of them (.fini_array) names, as its relocations fill it in
    // when it is loaded.
    QList<qint64> destructorOffsets() const
    {
        QList<qint64> found;
        for (const Elf64_Shdr &table : sections(SHT_FINI_ARRAY)) {
            for (const Elf64_Shdr &relocations : sections(SHT_RELA)) {
                for (quint64 at = relocations.sh_offset;
                     at + sizeof(Elf64_Rela) <= relocations.sh_offset + relocations.sh_size;
                     at += sizeof(Elf64_Rela)) {
                    const auto &r = *reinterpret_cast<const Elf64_Rela *>(bytes_.constData() + at);
                    if (r.r_offset >= table.sh_addr && r.r_offset < table.sh_addr + table.sh_size &&
                        r.r_addend)
                        found << fileOffset(quint64(r.r_addend));
                }
            }
        }
        return found;
    }

    // `code` written over what is at `offset`.
    void writeAt(qint64 offset, const QByteArray &code) { bytes_.replace(offset, code.size(), code); }

    // The machine the header says it was built for, in the header's byte order.
    void setMachine(quint16 machine, unsigned char byteOrder = ELFDATA2LSB)
    {
        bytes_[EI_DATA] = char(byteOrder);
        const char machineBytes[2] = {char(byteOrder == ELFDATA2LSB ? machine & 0xff : machine >> 8),
                                      char(byteOrder == ELFDATA2LSB ? machine >> 8 : machine & 0xff)};
        bytes_.replace(EI_NIDENT + 2, 2, QByteArray(machineBytes, 2));
    }

    // The file offsets at which a copy may be cut inside each part its headers
    // name: its own header, its table of program headers, each segment it
    // loads (the last among them), and its table of section headers.
    QList<qint64> cutsInsideEachPart() const
    {
        QList<qint64> cuts = {qint64(sizeof(Elf64_Ehdr)) / 2,
                              qint64(header().e_phoff + header().e_phnum * sizeof(Elf64_Phdr) / 2)};
        for (int i = 0; i < header().e_phnum; ++i) {
            const auto &part = *reinterpret_cast<const Elf64_Phdr *>(bytes_.constData() + header().e_phoff +
                                                                     quint64(i) * sizeof(Elf64_Phdr));
            if (part.p_type == PT_LOAD && part.p_filesz > 1)
                cuts << qint64(part.p_offset + part.p_filesz / 2)
                     << qint64(part.p_offset + part.p_filesz - 1);
        }
        cuts << qint64(header().e_shoff + header().e_shnum * sizeof(Elf64_Shdr) / 2) << bytes_.size() - 1;
        return cuts;
    }

private:
    const Elf64_Shdr &section(quint64 index) const
    {
        return *reinterpret_cast<const Elf64_Shdr *>(bytes_.constData() + header().e_shoff +
                                                     index * sizeof(Elf64_Shdr));
    }

    QList<Elf64_Shdr> sections(quint32 type) const
    {
        QList<Elf64_Shdr> found;
        for (quint64 i = 0; valid_ && i < header().e_shnum; ++i)
            if (section(i).sh_type == type)
                found << section(i);
        return found;
    }

    // The file offset of the address `address` of the loaded library; -1 for
    // one no segment loads from the file.
    qint64 fileOffset(quint64 address) const
    {
        for (int i = 0; i < header().e_phnum; ++i) {
            const auto &part = *reinterpret_cast<const Elf64_Phdr *>(bytes_.constData() + header().e_phoff +
                                                                     quint64(i) * sizeof(Elf64_Phdr));
            if (part.p_type == PT_LOAD && address >= part.p_vaddr && address < part.p_vaddr + part.p_filesz)
                return qint64(address - part.p_vaddr + part.p_offset);
        }
        return -1;
    }

    QByteArray bytes_;
    bool valid_ = false;
};

// Machine code of this machine to write where a function's code was: a trap
// (an instruction that is none), a breakpoint, a jump to itself, and a call
// of the system that sends the process the signal `signal`. Empty where the
// tests know no code of the machine.
struct DamagingCode {
#if defined(__x86_64__)
    QByteArray trap = QByteArray("\x0f\x0b", 2);   // ud2
    QByteArray breakpoint = QByteArray("\xcc", 1); // int3
    QByteArray loop = QByteArray("\xeb\xfe", 2);   // jmp .
    static QByteArray sendItself(int signal)
    {
        // getpid(); kill(pid, signal); and a jump to itself should it go on.
        QByteArray code("\xb8\x27\x00\x00\x00" // mov eax, SYS_getpid
                        "\x0f\x05"             // syscall
                        "\x89\xc7"             // mov edi, eax
                        "\xbe\x00\x00\x00\x00" // mov esi, signal
                        "\xb8\x3e\x00\x00\x00" // mov eax, SYS_kill
                        "\x0f\x05"             // syscall
                        "\xeb\xfe",            // jmp .
                        23);
        code[10] = char(signal);
        return code;
    }
#else
    QByteArray trap, breakpoint, loop;
    static QByteArray sendItself(int)
    {
        return {};
    }
#endif
};

} // namespace tallyra::test

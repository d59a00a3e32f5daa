/*
 * Finds the function that covers an offset in a module. The first lookup of a module maps its
 * file, copies the function symbols into a list sorted by start address and caches it; later
 * lookups only search that list. A file that cannot be used gives a module without symbols, so its
 * lookups answer nullopt.
 */
#include "crash/elf_symbols.hpp"

#include "crash/report_text.hpp"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace korvel::crash {
namespace {

// A read-only mapping of a whole file (empty when it cannot be mapped).
class MappedFile {
public:
  MappedFile(const std::string& path, size_t size) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || size == 0) {
      if (fd >= 0) close(fd);
      return;
    }
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (p != MAP_FAILED) {
      data_ = static_cast<const char*>(p);
      size_ = size;
    }
  }
  ~MappedFile() {
    if (data_) munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view view() const { return {data_ ? data_ : "", size_}; }

private:
  const char* data_ = nullptr;
  size_t size_ = 0;
};

} // namespace

std::optional<std::string> ElfSymbolizer::name(const std::string& module, uint64_t offset, long long written_at) {
  auto it = modules_.find(module);
  // An empty result is cached too, and the first caller's written_at decides for this module, so
  // one object should serve one report.
  if (it == modules_.end()) it = modules_.emplace(module, load(module, written_at)).first;
  const auto& syms = it->second.syms;
  uint64_t addr = offset + it->second.base;
  // Finds the first symbol starting after addr; the one before it is the candidate. With starts
  // 0x1000 and 0x1200, addr 0x1210 yields the end, and stepping back gives 0x1200.
  auto pos = std::upper_bound(syms.begin(), syms.end(), addr, [](uint64_t a, const Sym& s) { return a < s.start; });
  if (pos == syms.begin()) return std::nullopt;
  --pos;
  // Rejects gaps between functions. A symbol of size 0 counts as one byte, so it matches only its
  // exact start.
  if (addr >= pos->start + std::max<uint64_t>(pos->size, 1)) return std::nullopt;
  return demangle(pos->name.c_str());
}
ElfSymbolizer::Module ElfSymbolizer::load(const std::string& path, long long written_at) {
  Module m;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return m;
  // A written_at of 0 (time unknown) turns this check off.
  if (written_at > 0 && st.st_mtime > written_at) return m;
  MappedFile file(path, static_cast<size_t>(st.st_size));
  std::string_view data = file.view();
  if (data.size() < sizeof(Elf64_Ehdr) || data.compare(0, 4, ELFMAG) != 0 || data[EI_CLASS] != ELFCLASS64) return m;
  Elf64_Ehdr eh;
  std::memcpy(&eh, data.data(), sizeof eh);
  // Subtracts instead of adding so that a huge offset cannot wrap around and pass.
  auto in_range = [&](uint64_t off, uint64_t len) { return off <= data.size() && len <= data.size() - off; };
  if (eh.e_type == ET_EXEC && in_range(eh.e_phoff, uint64_t(eh.e_phnum) * sizeof(Elf64_Phdr))) {
    for (int i = 0; i < eh.e_phnum; ++i) {
      Elf64_Phdr ph;
      std::memcpy(&ph, data.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
      if (ph.p_type == PT_LOAD) {
        m.base = ph.p_vaddr;
        break;
      }
    }
  }
  if (!in_range(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) return m;
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  std::memcpy(sh.data(), data.data() + eh.e_shoff, sh.size() * sizeof(Elf64_Shdr));
  // The dynamic table is a fallback, read only when the full one gave no function, as in a
  // stripped file.
  for (uint32_t want : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)}) {
    for (const auto& s : sh) {
      if (s.sh_type != want || s.sh_link >= sh.size() || !in_range(s.sh_offset, s.sh_size)) continue;
      const auto& strs = sh[s.sh_link];
      if (!in_range(strs.sh_offset, strs.sh_size)) continue;
      for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
        Elf64_Sym sym;
        std::memcpy(&sym, data.data() + s.sh_offset + off, sizeof sym);
        if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strs.sh_size) continue;
        const char* name = data.data() + strs.sh_offset + sym.st_name;
        // The length is bounded by the string table in case the terminator is missing. The name is
        // copied because the mapping ends with load().
        m.syms.push_back({sym.st_value, sym.st_size, std::string(name, strnlen(name, strs.sh_size - sym.st_name))});
      }
    }
    if (!m.syms.empty()) break;
  }
  // The binary search in name() depends on this order.
  std::sort(m.syms.begin(), m.syms.end(), [](const Sym& a, const Sym& b) { return a.start < b.start; });
  return m;
}
} // namespace korvel::crash

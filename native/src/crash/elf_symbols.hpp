#pragma once
// Names the functions a trace shows only as "module(+0xoffset)" (local symbols such
// as static functions) from the module's ELF symbol table. Runs when a report is
// sent, never inside the crashing process.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvel::crash {

class ElfSymbolizer {
public:
  // `written_at`: the report's time; a module changed since then (an update) is not
  // used, as its symbols may no longer match.
  std::optional<std::string> name(const std::string& module, uint64_t offset, long long written_at);

private:
  struct Sym {
    uint64_t start, size;
    std::string name;
  };
  struct Module {
    uint64_t base = 0;
    std::vector<Sym> syms;
  };

  static Module load(const std::string& path, long long written_at);

  std::map<std::string, Module> modules_;
};

} // namespace korvel::crash

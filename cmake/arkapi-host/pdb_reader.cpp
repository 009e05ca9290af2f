// The host's PDB reader without Microsoft's DIA SDK: it fills the host's two tables, offsets and
// bit fields, by the rules of the host's own PDBReader.cpp, from llvm-pdbutil's dump of the game
// program's PDB, which the build writes beside it (<pdb>.dump: --types --symbols --globals).
//
// The host's rules, as PDBReader.cpp applies them to what DIA gives:
// - a structure's (class's, union's) own data members at their offsets, "Class.Field"; members of
//   its base classes are not repeated, and static members are left out; fields of the types
//   declared inside it are named under it too ("Class.Field", their offset in their own type),
//   one level of nesting deep;
// - a bit field as {offset, bit position, number of bits, its type's size}, in the second table;
// - each function at its offset in its section, "Class::Function" written "Class.Function",
//   a free function as "Global.Name", a name with "`" left out; of two functions of one name the
//   later one stays;
// - each global variable at its offset in its section, "Global.Name";
// - functions are read after structures and globals after functions, into the same table.
#include "PDBReader/PDBReader.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <Logger/Logger.h>
#include <Tools.h>

namespace API {
namespace {

struct Member {
  std::string name;
  uint32_t type = 0;
  long offset = 0;
};

struct Nested {
  std::string name;
  uint32_t type = 0;
};

struct FieldList {
  std::vector<Member> members;
  std::vector<Nested> nested;
  uint32_t continuation = 0;
};

struct Type {
  std::string kind;  // LF_STRUCTURE, LF_BITFIELD, ...
  std::string name;
  uint32_t field_list = 0;
  bool forward = false;
  uint32_t referent = 0;  // a bit field's, an enum's or a modifier's underlying type
  uint32_t bit_position = 0;
  uint32_t bits = 0;
};

struct Dump {
  std::unordered_map<uint32_t, Type> types;
  std::unordered_map<uint32_t, FieldList> field_lists;
  std::vector<uint32_t> structures;                       // definitions, in the dump's order
  std::unordered_map<std::string, uint32_t> definitions;  // by name
  std::vector<std::pair<std::string, uint32_t>> functions;
  std::vector<std::pair<std::string, uint32_t>> globals;
};

uint32_t Hex(const std::string& text) {
  return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

bool IsStructure(const std::string& kind) {
  return kind == "LF_STRUCTURE" || kind == "LF_CLASS" || kind == "LF_UNION" ||
         kind == "LF_INTERFACE";
}

Dump ReadDump(std::istream& in) {
  static const std::regex kTypeHead(
      R"(^\s*0x([0-9A-F]+) \| (LF_\w+) \[size = \d+\](?: `(.*)`)?\s*$)");
  static const std::regex kSymbolHead(R"(^\s*\d+ \| (S_\w+) \[size = \d+\](?: `(.*)`)?\s*$)");
  static const std::regex kFieldList(R"(field list: 0x([0-9A-F]+))");
  static const std::regex kUnderlying(R"(underlying type: 0x([0-9A-F]+))");
  static const std::regex kReferent(R"(referent = 0x([0-9A-F]+))");
  static const std::regex kBitField(R"(type = 0x([0-9A-F]+).*bit offset = (\d+), # bits = (\d+))");
  static const std::regex kMember(
      R"(- LF_MEMBER \[name = `(.*)`, Type = 0x([0-9A-F]+).*, offset = (-?\d+), attrs)");
  static const std::regex kNested(R"(- LF_NESTTYPE \[name = `(.*)`, parent = 0x([0-9A-F]+)\])");
  static const std::regex kContinuation(R"(- LF_INDEX \[continuation = 0x([0-9A-F]+)\])");
  static const std::regex kAddress(R"(addr = (\d+):(\d+))");

  enum class Section { kNone, kTypes, kSymbols, kGlobals } section = Section::kNone;
  Dump dump;
  uint32_t type = 0;
  std::string symbol_kind;
  std::string symbol_name;
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(' ');
    const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
    if (trimmed.rfind("Types (TPI Stream)", 0) == 0) {
      section = Section::kTypes;
      continue;
    }
    if (trimmed.rfind("Symbols", 0) == 0 && trimmed.find('|') == std::string::npos) {
      section = Section::kSymbols;
      continue;
    }
    if (trimmed.rfind("Global Symbols", 0) == 0) {
      section = Section::kGlobals;
      continue;
    }
    if (trimmed.rfind("Types (IPI Stream)", 0) == 0) {
      section = Section::kNone;
      continue;
    }
    if (section == Section::kTypes) {
      if (std::regex_match(line, m, kTypeHead)) {
        type = Hex(m[1]);
        Type& t = dump.types[type];
        t.kind = m[2];
        t.name = m[3];
        continue;
      }
      auto it = dump.types.find(type);
      if (it == dump.types.end()) continue;
      Type& t = it->second;
      if (t.kind == "LF_FIELDLIST") {
        FieldList& list = dump.field_lists[type];
        if (std::regex_search(line, m, kMember)) {
          list.members.push_back({m[1], Hex(m[2]), std::stol(m[3])});
        } else if (std::regex_search(line, m, kNested)) {
          list.nested.push_back({m[1], Hex(m[2])});
        } else if (std::regex_search(line, m, kContinuation)) {
          list.continuation = Hex(m[1]);
        }
      } else if (t.kind == "LF_BITFIELD" && std::regex_search(line, m, kBitField)) {
        t.referent = Hex(m[1]);
        t.bit_position = static_cast<uint32_t>(std::stoul(m[2]));
        t.bits = static_cast<uint32_t>(std::stoul(m[3]));
      } else if (t.kind == "LF_MODIFIER" && std::regex_search(line, m, kReferent)) {
        t.referent = Hex(m[1]);
      } else if (IsStructure(t.kind) || t.kind == "LF_ENUM") {
        if (std::regex_search(line, m, kFieldList)) t.field_list = Hex(m[1]);
        if (std::regex_search(line, m, kUnderlying)) t.referent = Hex(m[1]);
        if (line.find("options:") != std::string::npos) {
          t.forward = line.find("forward ref") != std::string::npos;
          if (IsStructure(t.kind) && !t.forward && !t.name.empty()) {
            dump.structures.push_back(type);
            dump.definitions[t.name] = type;
          }
        }
      }
    } else if (section == Section::kSymbols || section == Section::kGlobals) {
      if (std::regex_match(line, m, kSymbolHead)) {
        symbol_kind = m[1];
        symbol_name = m[2];
        continue;
      }
      if (symbol_kind.empty() || !std::regex_search(line, m, kAddress)) continue;
      const auto offset = static_cast<uint32_t>(std::stoul(m[2]));
      if (section == Section::kSymbols &&
          (symbol_kind == "S_GPROC32" || symbol_kind == "S_LPROC32" ||
           symbol_kind == "S_GPROC32_ID" || symbol_kind == "S_LPROC32_ID")) {
        dump.functions.emplace_back(symbol_name, offset);
      } else if (section == Section::kGlobals &&
                 (symbol_kind == "S_GDATA32" || symbol_kind == "S_LDATA32")) {
        dump.globals.emplace_back(symbol_name, offset);
      }
      symbol_kind.clear();
    }
  }
  return dump;
}

// The size in bytes of a bit field's type, as DIA's get_length of it.
uint64_t TypeSize(const Dump& dump, uint32_t type) {
  if (type < 0x1000) {
    switch (type & 0xFF) {
      case 0x10:
      case 0x20:
      case 0x30:
      case 0x68:
      case 0x69:
      case 0x70:
      case 0x7C:
        return 1;
      case 0x11:
      case 0x21:
      case 0x71:
      case 0x72:
      case 0x73:
      case 0x7A:
        return 2;
      case 0x12:
      case 0x22:
      case 0x74:
      case 0x75:
      case 0x7B:
      case 0x40:
        return 4;
      case 0x13:
      case 0x23:
      case 0x76:
      case 0x77:
      case 0x41:
        return 8;
      default:
        return 0;
    }
  }
  auto it = dump.types.find(type);
  if (it == dump.types.end()) return 0;
  if (it->second.kind == "LF_ENUM" || it->second.kind == "LF_MODIFIER") {
    return TypeSize(dump, it->second.referent);
  }
  return 0;
}

class Reader {
 public:
  Reader(const Dump& dump, std::unordered_map<std::string, intptr_t>& offsets,
         std::unordered_map<std::string, BitField>& bitfields)
      : dump_(dump), offsets_(offsets), bitfields_(bitfields) {}

  void Structures() {
    for (uint32_t type : dump_.structures) {
      const Type& t = dump_.types.at(type);
      DumpType(t, t.name, 0);
    }
  }

  void Functions() {
    for (const auto& [name, offset] : dump_.functions) {
      if (name.empty() || name.find('`') != std::string::npos) continue;
      if (name.find(':') != std::string::npos) {
        offsets_[Dotted(name)] = offset;
      } else {
        offsets_["Global." + name] = offset;
      }
    }
  }

  void Globals() {
    for (const auto& [name, offset] : dump_.globals) {
      if (!name.empty()) offsets_["Global." + name] = offset;
    }
  }

 private:
  static std::string Dotted(std::string name) {
    for (size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1)) {
      name.replace(at, 2, ".");
    }
    return name;
  }

  // As the host's DumpType: a type's members at indent + 2, no deeper than an indent of 5.
  void DumpType(const Type& type, const std::string& structure, int indent) {
    if (indent > 5) return;
    for (uint32_t list = type.field_list; list != 0;) {
      auto it = dump_.field_lists.find(list);
      if (it == dump_.field_lists.end()) break;
      for (const Member& member : it->second.members) DumpData(member, structure);
      // DIA lists as a type's children the types declared inside it, not the names it aliases.
      for (const Nested& nested : it->second.nested) {
        auto inner = dump_.types.find(nested.type);
        if (inner == dump_.types.end()) continue;
        const Type* definition = &inner->second;
        if (definition->forward) {
          auto found = dump_.definitions.find(definition->name);
          if (found == dump_.definitions.end()) continue;
          definition = &dump_.types.at(found->second);
        }
        if (definition->name != type.name + "::" + nested.name) continue;
        if (!IsStructure(definition->kind) && definition->kind != "LF_ENUM") continue;
        DumpType(*definition, structure, indent + 2);
      }
      list = it->second.continuation;
    }
  }

  void DumpData(const Member& member, const std::string& structure) {
    if (member.name.empty()) return;
    auto it = dump_.types.find(member.type);
    if (it != dump_.types.end() && it->second.kind == "LF_BITFIELD") {
      const Type& bits = it->second;
      bitfields_[structure + "." + member.name] =
          BitField{static_cast<DWORD64>(member.offset), bits.bit_position, bits.bits,
                   TypeSize(dump_, bits.referent)};
    } else {
      offsets_[structure + "." + member.name] = member.offset;
    }
  }

  const Dump& dump_;
  std::unordered_map<std::string, intptr_t>& offsets_;
  std::unordered_map<std::string, BitField>& bitfields_;
};

}  // namespace

void PdbReader::Read(const std::wstring& path,
                     std::unordered_map<std::string, intptr_t>* offsets_dump,
                     std::unordered_map<std::string, BitField>* bitfields_dump) {
  offsets_dump_ = offsets_dump;
  bitfields_dump_ = bitfields_dump;

  std::ifstream f{path};
  if (!f.good()) throw std::runtime_error("Failed to open pdb file");

  std::ifstream dump_file{path + L".dump"};
  if (!dump_file.good()) {
    Log::GetLog()->error("Failed to load data from pdb file ");
    throw std::runtime_error("Failed to open the pdb file's dump (" + Tools::Utf8Encode(path) +
                             ".dump)");
  }
  const Dump dump = ReadDump(dump_file);
  Reader reader(dump, *offsets_dump, *bitfields_dump);

  Log::GetLog()->info("Dumping structures..");
  reader.Structures();

  Log::GetLog()->info("Dumping functions..");
  reader.Functions();

  Log::GetLog()->info("Dumping globals..");
  reader.Globals();

  Log::GetLog()->info("Successfully read information from PDB\n");
}

}  // namespace API

// Resolves the access policy at build time: reads the permission catalogues and the policy
// definitions under policy/ and writes a C++ source with the resolved grants (operation name,
// local or remote with its URL-pattern text, window and web-view label patterns) and the list
// of every known operation by catalogue. policy/README.md describes the input files.
// Usage: resolve_policy <policy-dir> <output.cpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Every problem in the policy files ends the build with one line naming the file.
struct PolicyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw PolicyError(where + ": " + what); }

enum class Kind { shell, platform, umbrella };

struct Permission {
    std::string identifier;
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

struct Catalogue {
    std::string name;
    Kind kind = Kind::platform;
    std::vector<std::string> operations;  // full operation names, in catalogue order
    std::vector<Permission> permissions;
    std::vector<std::string> default_set;
    bool has_default = false;
    std::string file;
};

struct Definition {
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    bool local = false;
    std::vector<std::string> remote;
    std::vector<std::string> permissions;
    std::string file;
};

struct Grant {
    bool remote = false;
    std::string pattern;
    const Definition* definition = nullptr;
};

const std::regex word_pattern("[a-z][a-z0-9_]*");
const std::regex identifier_pattern("[a-z][a-z0-9-]*");

Json read_json(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path.string(), "cannot be read");
    try {
        return Json::parse(in);
    } catch (const Json::exception& e) {
        fail(path.string(), e.what());
    }
}

void check_keys(const Json& object, const std::set<std::string>& allowed, const std::string& where) {
    if (!object.is_object()) fail(where, "must be a JSON object");
    for (const auto& [key, value] : object.items()) {
        if (!allowed.count(key)) fail(where, "unknown key \"" + key + "\"");
    }
}

std::string string_member(const Json& object, const std::string& key, const std::string& where) {
    if (!object.contains(key) || !object[key].is_string()) fail(where, "\"" + key + "\" must be a string");
    return object[key].get<std::string>();
}

std::vector<std::string> string_list(const Json& object, const std::string& key, const std::string& where) {
    if (!object.contains(key)) return {};
    const Json& list = object[key];
    if (!list.is_array()) fail(where, "\"" + key + "\" must be a list of strings");
    std::vector<std::string> out;
    for (const Json& item : list) {
        if (!item.is_string()) fail(where, "\"" + key + "\" must be a list of strings");
        out.push_back(item.get<std::string>());
    }
    return out;
}

void check_unique(const std::vector<std::string>& items, const std::string& what, const std::string& where) {
    std::set<std::string> seen;
    for (const auto& item : items) {
        if (!seen.insert(item).second) fail(where, what + " \"" + item + "\" is listed twice");
    }
}

std::string permission_identifier(const std::string& verb, const std::string& operation) {
    std::string id = verb + "-" + operation;
    std::replace(id.begin(), id.end(), '_', '-');
    return id;
}

Catalogue load_catalogue(const fs::path& path) {
    const std::string where = path.string();
    const Json json = read_json(path);
    check_keys(json, {"catalogue", "kind", "description", "operations", "permissions", "default"}, where);
    Catalogue c;
    c.file = where;
    c.name = string_member(json, "catalogue", where);
    if (!std::regex_match(c.name, word_pattern)) fail(where, "bad catalogue name \"" + c.name + "\"");
    const std::string kind = string_member(json, "kind", where);
    if (kind == "shell") {
        c.kind = Kind::shell;
    } else if (kind == "platform") {
        c.kind = Kind::platform;
    } else if (kind == "umbrella") {
        c.kind = Kind::umbrella;
    } else {
        fail(where, "\"kind\" must be \"shell\", \"platform\" or \"umbrella\"");
    }

    // A platform group lists its operations; each one brings an allow- and a deny- permission.
    const auto operations = string_list(json, "operations", where);
    if (c.kind != Kind::platform && !operations.empty()) fail(where, "only a platform catalogue lists operations");
    check_unique(operations, "operation", where);
    for (const auto& op : operations) {
        if (!std::regex_match(op, word_pattern)) fail(where, "bad operation name \"" + op + "\"");
        const std::string full = c.name + "." + op;
        c.operations.push_back(full);
        c.permissions.push_back({permission_identifier("allow", op), {full}, {}});
        c.permissions.push_back({permission_identifier("deny", op), {}, {full}});
    }

    if (json.contains("permissions")) {
        if (c.kind == Kind::umbrella) fail(where, "an umbrella catalogue holds only a default set");
        if (!json["permissions"].is_array()) fail(where, "\"permissions\" must be a list");
        for (const Json& entry : json["permissions"]) {
            check_keys(entry, {"identifier", "description", "allow", "deny"}, where);
            Permission p;
            p.identifier = string_member(entry, "identifier", where);
            p.allow = string_list(entry, "allow", where);
            p.deny = string_list(entry, "deny", where);
            for (const auto* list : {&p.allow, &p.deny}) {
                for (const auto& op : *list) {
                    // The shell's own commands have plain names; platform operations are
                    // always written "<group>.<operation>".
                    const bool plain = std::regex_match(op, word_pattern);
                    const auto dot = op.find('.');
                    const bool qualified = dot != std::string::npos &&
                                           std::regex_match(op.substr(0, dot), word_pattern) &&
                                           std::regex_match(op.substr(dot + 1), word_pattern);
                    if (c.kind == Kind::shell ? !plain : !qualified) fail(where, "bad operation name \"" + op + "\"");
                    if (c.kind == Kind::shell &&
                        std::find(c.operations.begin(), c.operations.end(), op) == c.operations.end()) {
                        c.operations.push_back(op);
                    }
                }
            }
            c.permissions.push_back(std::move(p));
        }
    }
    for (const auto& p : c.permissions) {
        if (!std::regex_match(p.identifier, identifier_pattern) || p.identifier == "default") {
            fail(where, "bad permission identifier \"" + p.identifier + "\"");
        }
    }
    std::vector<std::string> identifiers;
    for (const auto& p : c.permissions) identifiers.push_back(p.identifier);
    check_unique(identifiers, "permission", where);

    c.has_default = json.contains("default");
    c.default_set = string_list(json, "default", where);
    if (c.kind == Kind::umbrella && !c.has_default) fail(where, "an umbrella catalogue needs a default set");
    return c;
}

Definition load_definition(const fs::path& path) {
    const std::string where = path.string();
    const Json json = read_json(path);
    check_keys(json, {"identifier", "description", "windows", "webviews", "local", "remote", "permissions"}, where);
    Definition d;
    d.file = where;
    d.windows = string_list(json, "windows", where);
    d.webviews = string_list(json, "webviews", where);
    if (d.windows.empty() && d.webviews.empty()) fail(where, "a definition must name windows or web views");
    if (json.contains("local")) {
        if (!json["local"].is_boolean()) fail(where, "\"local\" must be true or false");
        d.local = json["local"].get<bool>();
    }
    d.remote = string_list(json, "remote", where);
    for (const auto& pattern : d.remote) {
        if (pattern.empty()) fail(where, "a remote URL pattern may not be empty");
    }
    d.permissions = string_list(json, "permissions", where);
    if (d.permissions.empty()) fail(where, "a definition must grant permissions");
    if (!d.local && d.remote.empty()) fail(where, "a definition must admit local pages or remote ones");
    return d;
}

std::vector<fs::path> json_files(const fs::path& dir) {
    std::vector<fs::path> files;
    if (!fs::is_directory(dir)) fail(dir.string(), "is not a directory");
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class Resolver {
public:
    explicit Resolver(std::vector<Catalogue> catalogues) : catalogues_(std::move(catalogues)) {
        for (const auto& c : catalogues_) {
            if (!by_name_.emplace(c.name, &c).second) fail(c.file, "the catalogue \"" + c.name + "\" exists twice");
        }
    }

    // The permissions a reference stands for, in order, each once. A reference is
    // "<catalogue>:<identifier>"; inside a default set the catalogue may be left out.
    void expand(const std::string& reference, const std::string& home, const std::string& where,
                std::vector<const Permission*>& out, std::vector<std::string>& stack) const {
        std::string catalogue_name = home;
        std::string identifier = reference;
        if (const auto colon = reference.find(':'); colon != std::string::npos) {
            catalogue_name = reference.substr(0, colon);
            identifier = reference.substr(colon + 1);
        }
        if (catalogue_name.empty()) fail(where, "\"" + reference + "\" does not name its catalogue");
        const auto found = by_name_.find(catalogue_name);
        if (found == by_name_.end()) fail(where, "\"" + reference + "\": no catalogue \"" + catalogue_name + "\"");
        const Catalogue& catalogue = *found->second;
        const std::string qualified = catalogue_name + ":" + identifier;

        if (identifier == "default") {
            if (!catalogue.has_default) fail(where, "\"" + qualified + "\": the catalogue has no default set");
            if (std::find(stack.begin(), stack.end(), qualified) != stack.end()) {
                fail(where, "\"" + qualified + "\" includes itself");
            }
            stack.push_back(qualified);
            for (const auto& entry : catalogue.default_set) expand(entry, catalogue.name, catalogue.file, out, stack);
            stack.pop_back();
            return;
        }
        const auto permission = std::find_if(catalogue.permissions.begin(), catalogue.permissions.end(),
                                             [&](const Permission& p) { return p.identifier == identifier; });
        if (permission == catalogue.permissions.end()) fail(where, "\"" + qualified + "\": no such permission");
        if (std::find(out.begin(), out.end(), &*permission) == out.end()) out.push_back(&*permission);
    }

    const std::vector<Catalogue>& catalogues() const { return catalogues_; }

private:
    std::vector<Catalogue> catalogues_;
    std::map<std::string, const Catalogue*> by_name_;
};

std::string literal(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

std::string literal_list(const std::vector<std::string>& items) {
    std::string out = "{";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + literal(items[i]);
    return out + "}";
}

using GrantMap = std::map<std::string, std::vector<Grant>>;

void write_grants(std::ostringstream& out, const std::string& name, const GrantMap& grants,
                  const std::map<const Definition*, std::size_t>& label_sets) {
    std::size_t count = 0;
    for (const auto& [op, list] : grants) count += list.size();
    out << "constexpr std::array<ResolvedGrant, " << count << "> " << name << "{{\n";
    for (const auto& [op, list] : grants) {
        for (const auto& g : list) {
            const std::size_t labels = label_sets.at(g.definition);
            out << "    {" << literal(op) << ", OriginContext::" << (g.remote ? "remote" : "local") << ", "
                << literal(g.pattern) << ", windows_" << labels << ", webviews_" << labels << "},\n";
        }
    }
    out << "}};\n\n";
}

std::string generate(const Resolver& resolver, const std::vector<Definition>& definitions) {
    GrantMap allowed;
    GrantMap denied;
    for (const auto& d : definitions) {
        std::vector<const Permission*> permissions;
        std::vector<std::string> stack;
        for (const auto& reference : d.permissions) {
            if (reference.find(':') == std::string::npos) {
                fail(d.file, "\"" + reference + "\" must be written \"<catalogue>:<identifier>\"");
            }
            resolver.expand(reference, "", d.file, permissions, stack);
        }
        // One local grant and one remote grant per remote pattern, for every operation that a
        // permission allows (or denies), in the order of the definition.
        for (const Permission* p : permissions) {
            for (auto [ops, map] : {std::pair{&p->allow, &allowed}, std::pair{&p->deny, &denied}}) {
                for (const auto& op : *ops) {
                    auto& list = (*map)[op];
                    if (d.local) list.push_back({false, "", &d});
                    for (const auto& pattern : d.remote) list.push_back({true, pattern, &d});
                }
            }
        }
    }

    std::ostringstream out;
    out << "// Written by tools/policy/resolve_policy from the files under policy/; do not edit.\n"
           "#include \"policy/catalogue.hpp\"\n"
           "#include \"policy/resolved_policy.hpp\"\n\n"
           "#include <array>\n\n"
           "namespace dorvatak::policy {\n\nnamespace {\n\n";

    std::map<const Definition*, std::size_t> label_sets;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const auto& d = definitions[i];
        label_sets[&d] = i;
        out << "constexpr std::array<std::string_view, " << d.windows.size() << "> windows_" << i
            << literal_list(d.windows) << ";\n";
        out << "constexpr std::array<std::string_view, " << d.webviews.size() << "> webviews_" << i
            << literal_list(d.webviews) << ";\n";
    }
    out << "\n";
    write_grants(out, "allowed", allowed, label_sets);
    write_grants(out, "denied", denied, label_sets);

    // Shell commands first, then the platform groups, then the umbrella sets; by name within.
    std::vector<const Catalogue*> ordered;
    for (const auto& c : resolver.catalogues()) ordered.push_back(&c);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Catalogue* a, const Catalogue* b) {
        return a->kind != b->kind ? a->kind < b->kind : a->name < b->name;
    });
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        out << "constexpr std::array<std::string_view, " << ordered[i]->operations.size() << "> operations_" << i
            << literal_list(ordered[i]->operations) << ";\n";
    }
    out << "\nconstexpr std::array<Catalogue, " << ordered.size() << "> catalogue_list{{\n";
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const Catalogue& c = *ordered[i];
        const char* kind = c.kind == Kind::shell ? "shell" : c.kind == Kind::platform ? "platform" : "umbrella";
        out << "    {" << literal(c.name) << ", CatalogueKind::" << kind << ", operations_" << i << ", "
            << c.permissions.size() << "},\n";
    }
    out << "}};\n\n";

    const bool own_commands = std::any_of(resolver.catalogues().begin(), resolver.catalogues().end(),
                                          [](const Catalogue& c) { return c.kind == Kind::shell; });
    out << "}  // namespace\n\n"
           "const ResolvedPolicy& resolved_policy() {\n"
           "    static constexpr ResolvedPolicy policy{allowed, denied, "
        << (own_commands ? "true" : "false")
        << "};\n"
           "    return policy;\n"
           "}\n\n"
           "std::span<const Catalogue> catalogues() { return catalogue_list; }\n\n"
           "}  // namespace dorvatak::policy\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: resolve_policy <policy-dir> <output.cpp>\n");
        return 2;
    }
    try {
        const fs::path dir = argv[1];
        std::vector<Catalogue> catalogues;
        for (const auto& file : json_files(dir / "catalogues")) catalogues.push_back(load_catalogue(file));
        std::vector<Definition> definitions;
        for (const auto& file : json_files(dir / "definitions")) definitions.push_back(load_definition(file));
        if (definitions.empty()) fail((dir / "definitions").string(), "holds no policy definition");
        const Resolver resolver(std::move(catalogues));
        const std::string source = generate(resolver, definitions);

        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << source;
        if (!out) fail(argv[2], "cannot be written");
    } catch (const PolicyError& e) {
        std::fprintf(stderr, "access policy: %s\n", e.what());
        return 1;
    }
    return 0;
}

#include "persistence/FileFormat.h"

#include "fields/PositionIndex.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace quom {

namespace {

// Builds the same value as ordered_json::parse, but finds a member's twin
// through a hash table instead of searching every earlier member:
// an object of a million members is read in a moment, not in hours. A
// repeated member replaces the earlier value in its place, as parse does.
class OrderedBuilder : public nlohmann::json_sax<ordered_json> {
public:
    OrderedBuilder(ordered_json& root, int max_depth) : root_(root), max_depth_(static_cast<std::size_t>(max_depth)) {}

    bool null() override { return put(nullptr) != nullptr; }
    bool boolean(bool v) override { return put(v) != nullptr; }
    bool number_integer(number_integer_t v) override { return put(v) != nullptr; }
    bool number_unsigned(number_unsigned_t v) override { return put(v) != nullptr; }
    bool number_float(number_float_t v, const string_t&) override { return put(v) != nullptr; }
    bool string(string_t& v) override { return put(std::move(v)) != nullptr; }
    bool binary(binary_t&) override { return false; }

    // simdjson knows the sizes ahead (nlohmann's reader passes -1): the
    // members and elements are then placed without the vector growing.
    bool start_object(std::size_t size) override {
        if (!open(ordered_json::object())) return false;
        if (size != static_cast<std::size_t>(-1))
            stack_.back().value->get_ref<ordered_json::object_t&>().reserve(size);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t size) override {
        if (!open(ordered_json::array())) return false;
        if (size != static_cast<std::size_t>(-1)) stack_.back().value->get_ref<ordered_json::array_t&>().reserve(size);
        return true;
    }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        Open& top = stack_.back();
        Members& members = static_cast<Members&>(top.value->get_ref<ordered_json::object_t&>());
        const std::size_t at = top.find_or_add(members, std::move(name));
        pending_ = &members[at].second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        throw JsonTextInvalid(ex.what(), position);
    }

private:
    using Members = std::vector<std::pair<const std::string, ordered_json>>;

    // Members of one object. Most objects are short and searched in place; a
    // long one gets an index of member positions.
    struct Open {
        ordered_json* value;
        PositionIndex index;  // long objects only

        std::size_t find_or_add(Members& members, std::string&& name) {
            constexpr std::size_t kTableFrom = 32;
            std::size_t at = members.size();
            if (index.built()) {
                at = index.find(members, name);
            } else {
                // Lengths first: most members of a record differ in length.
                for (std::size_t i = 0; i < members.size(); ++i) {
                    const std::string& k = members[i].first;
                    if (k.size() == name.size() && std::char_traits<char>::compare(k.data(), name.data(), k.size()) == 0)
                        return i;
                }
            }
            if (at < members.size()) return at;
            if (members.size() == members.capacity()) {
                // The vector would copy its members when it grows (a constant
                // key makes the pair's move unsafe to use), and with them the
                // whole element lists already read; move the values instead.
                Members grown;
                grown.reserve(std::max<std::size_t>(8, 2 * members.size()));
                for (auto& m : members) grown.emplace_back(m.first, std::move(m.second));
                members.swap(grown);
            }
            members.emplace_back(std::move(name), nullptr);
            if (index.built() || members.size() >= kTableFrom) index.appended(members);
            return members.size() - 1;
        }
    };

    // Places a value where the text is: the root, the next array element or
    // the member whose key came last.
    template <class V>
    ordered_json* put(V&& v) {
        if (stack_.empty()) {
            root_ = ordered_json(std::forward<V>(v));
            return &root_;
        }
        ordered_json& top = *stack_.back().value;
        if (top.is_array()) {
            auto& elements = top.get_ref<ordered_json::array_t&>();
            elements.emplace_back(std::forward<V>(v));
            return &elements.back();
        }
        *pending_ = ordered_json(std::forward<V>(v));
        return pending_;
    }
    bool open(ordered_json container) {
        if (stack_.size() >= max_depth_) throw JsonNestingTooDeep();
        ordered_json* placed = put(std::move(container));
        stack_.push_back(Open{placed, {}});
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    ordered_json& root_;
    std::size_t max_depth_;
    std::vector<Open> stack_;
    ordered_json* pending_ = nullptr;
};

// Hands a document simdjson has read to the builder, member by member in the
// text's order, as nlohmann's reader would. False where the two readers
// would give different values (see parse_diagram_text).
class DomFeeder {
public:
    explicit DomFeeder(OrderedBuilder& builder) : builder_(builder) {}

    void feed(simdjson::dom::element e) {
        using simdjson::dom::element_type;
        switch (e.type()) {
        case element_type::OBJECT: {
            const simdjson::dom::object object = e.get_object().value_unsafe();
            builder_.start_object(object.size());
            for (const simdjson::dom::key_value_pair field : object) {
                text_.assign(field.key.data(), field.key.size());
                builder_.key(text_);
                feed(field.value);
            }
            builder_.end_object();
            return;
        }
        case element_type::ARRAY: {
            const simdjson::dom::array array = e.get_array().value_unsafe();
            builder_.start_array(array.size());
            for (const simdjson::dom::element value : array) feed(value);
            builder_.end_array();
            return;
        }
        case element_type::STRING: {
            const std::string_view v = e.get_string().value_unsafe();
            text_.assign(v.data(), v.size());
            builder_.string(text_);
            return;
        }
        case element_type::INT64: {
            // nlohmann keeps a number without a sign as unsigned.
            const std::int64_t v = e.get_int64().value_unsafe();
            if (v < 0)
                builder_.number_integer(v);
            else
                builder_.number_unsigned(static_cast<std::uint64_t>(v));
            return;
        }
        case element_type::UINT64:
            builder_.number_unsigned(e.get_uint64().value_unsafe());
            return;
        case element_type::DOUBLE:
            builder_.number_float(e.get_double().value_unsafe(), no_text_);
            return;
        case element_type::BOOL:
            builder_.boolean(e.get_bool().value_unsafe());
            return;
        case element_type::NULL_VALUE:
            builder_.null();
            return;
        }
    }

private:
    OrderedBuilder& builder_;
    std::string text_;           // keys and strings, moved on by the builder
    const std::string no_text_;  // the builder ignores a number's text
};

// "-0" is an integer to nlohmann (signed, zero) and to simdjson the same
// zero as "0"; is_number_unsigned() tells them apart. A "-0" that ends
// where a number may end sends the file to nlohmann's reader (in a text too,
// which costs only time; dates such as "2027-01-04" do not end there).
bool has_negative_integer_zero(const std::string& text) {
    for (std::size_t at = text.find("-0"); at != std::string::npos; at = text.find("-0", at + 2)) {
        if (at + 2 == text.size()) return true;
        const char next = text[at + 2];
        if (next == ',' || next == ']' || next == '}' || next == ' ' || next == '\n' || next == '\r' || next == '\t')
            return true;
    }
    return false;
}

ordered_json parse_with_nlohmann(const std::string& text, int max_depth) {
    ordered_json root;
    OrderedBuilder builder(root, max_depth);
    if (!ordered_json::sax_parse(text, &builder)) throw JsonTextInvalid("unvollständiger JSON-Text", text.size() + 1);
    return root;
}

}  // namespace

ordered_json parse_diagram_text(const std::string& text, int max_depth) {
    // simdjson finds the structure of a file many times faster than
    // nlohmann's reader. Where it accepts the text, its values are handed to
    // the same builder (member order, a repeated member replacing the
    // earlier one in its place, the nesting bound), so the value is the one
    // nlohmann's reader gives. Anything it refuses (malformed text, numbers
    // beyond 64 bits that nlohmann reads as floating point, a byte order
    // mark, nesting beyond its own bound) is read again by nlohmann's reader,
    // which gives today's value or today's error message.
    if (!has_negative_integer_zero(text)) {
        simdjson::dom::parser parser;
        simdjson::dom::element document;
        if (parser.parse(text).get(document) == simdjson::SUCCESS) {
            ordered_json root;
            OrderedBuilder builder(root, max_depth);
            DomFeeder(builder).feed(document);
            return root;
        }
    }
    return parse_with_nlohmann(text, max_depth);
}

}  // namespace quom

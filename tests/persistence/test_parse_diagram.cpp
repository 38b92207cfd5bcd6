// The reader's JSON text to value step: whatever the text, the value (with
// each number's kind: signed, unsigned, floating point) or the error message
// is the one nlohmann's reader gives, which is what the reader gave before
// it parsed with simdjson.
#include "persistence/FileFormat.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace quom {
namespace {

// The value with the kind of every number spelt out: == and dump() alone
// do not tell 5 (signed) from 5 (unsigned).
std::string typed(const ordered_json& j) {
    switch (j.type()) {
    case ordered_json::value_t::object: {
        std::string out = "{";
        for (const auto& [key, value] : j.items()) out += ordered_json(key).dump() + ":" + typed(value) + ",";
        return out + "}";
    }
    case ordered_json::value_t::array: {
        std::string out = "[";
        for (const auto& value : j) out += typed(value) + ",";
        return out + "]";
    }
    case ordered_json::value_t::number_integer:
        return "i" + j.dump();
    case ordered_json::value_t::number_unsigned:
        return "u" + j.dump();
    case ordered_json::value_t::number_float:
        return "f" + j.dump();
    default:
        return j.dump();
    }
}

// What nlohmann's own reader makes of a text: the typed value or "error: "
// and its message.
std::string reference(const std::string& text) {
    try {
        return typed(ordered_json::parse(text));
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

std::string ours(const std::string& text) {
    try {
        return typed(parse_diagram_text(text));
    } catch (const JsonNestingTooDeep&) {
        return "too deep";
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(ParseDiagramText, GivesNlohmannsValueOrErrorForEveryText) {
    std::string long_object = "{";
    for (int i = 0; i < 40; ++i) long_object += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    long_object += "\"k7\":\"again\",\"k39\":null}";
    const std::string cases[] = {
        // numbers of every kind, and where simdjson and nlohmann differ
        "[0, 1, -1, -0, 0.0, -0.0, -0e0, 1E2, 1e-400, -1e-400, 4.9e-324, 0.1, 2.5e+3]",
        "-0",
        "[\"-0\", \"a-0b\", -0.5, \"2027-01-04\"]",
        "{\"a\":-0}",
        "[1,-0 ]",
        "[9223372036854775807, 9223372036854775808, 18446744073709551615, 18446744073709551616]",
        "[-9223372036854775808, -9223372036854775809, 123456789012345678901234567890]",
        "1e400",
        "[-1e400]",
        // members: order, repeats in place, long objects, empty ones
        "{\"b\":1,\"a\":2,\"b\":3}",
        long_object,
        "{\"a\":{},\"b\":[],\"c\":[{}, [[]]],\"\":\"empty key\"}",
        // texts
        "[\"\\u0000\", \"\\u00e4\\u00f6\", \"\\ud83d\\ude00\", \"\xc3\xa4\", \"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]",
        "\"\\ud800\"",
        "\"\\udc00x\"",
        "\"\\ud800\\u0041\"",
        "\"a\x01\"",
        "\"\xed\xa0\x80\"",
        "\"\xc0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"\\x\"",
        // structure
        "\xef\xbb\xbf{\"version\": 4}",
        " \t\r\n[ 1 , 2 ] \n",
        "[1,]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "[1] x",
        "[1, 2",
        "",
        "   ",
        "nul",
        "[tru]",
        "[01]",
        "[1.]",
        "[.5]",
        "[+1]",
        nested(64),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_EQ(ours(text), reference(text));
    }
}

TEST(ParseDiagramText, EveryFixtureReadsAsNlohmannReadsIt) {
    std::vector<std::string> paths{test::fixture_path("../../examples/Beispiel-Wertstrom.quom")};
    for (const char* folder : {"persistence", "persistence/fuzz"}) {
        const QDir dir(QString::fromStdString(test::fixture_path(folder)));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            paths.push_back(dir.filePath(name).toStdString());
    }
    ASSERT_GT(paths.size(), 20u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string text = f.readAll().toStdString();
        const std::string expected = reference(text);
        const std::string got = ours(text);
        // The nesting bound is the reader's own; nlohmann has none.
        if (got == "too deep") {
            EXPECT_FALSE(json_nesting_within(text, 64));
            continue;
        }
        EXPECT_EQ(got, expected);
    }
}

// Nesting beyond the bound is refused whichever reader sees it: within
// simdjson's own bound, beyond it, and in a text that is broken later on.
TEST(ParseDiagramText, NestingBeyondTheBoundIsRefused) {
    for (const std::string& text : {nested(65), nested(3000), "[" + nested(100) + ",}"}) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(ours(text), "too deep");
    }
    EXPECT_EQ(ours(nested(10)), reference(nested(10)));
    EXPECT_THROW(parse_diagram_text(nested(10), 5), JsonNestingTooDeep);
}

}  // namespace
}  // namespace quom

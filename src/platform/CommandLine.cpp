#include "platform/CommandLine.h"

#include "platform/Version.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quom {

namespace {

struct OptionText {
    const char* short_name;
    const char* long_name;
    const char* description;
};

const OptionText OPTIONS[] = {
    {"h", "help", "Diese Hilfe anzeigen"},
    {"v", "version", "Versionsnummer anzeigen"},
};

}  // namespace

CommandLine read_command_line(const QStringList& arguments, std::span<const ProgramOption> extra) {
    QCommandLineParser parser;
    // `-abc` is one unknown option, not three, so the message names what was typed.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QCommandLineOption help({QString::fromLatin1(OPTIONS[0].short_name), QString::fromLatin1(OPTIONS[0].long_name)},
                            QString::fromUtf8(OPTIONS[0].description));
    QCommandLineOption version({QString::fromLatin1(OPTIONS[1].short_name), QString::fromLatin1(OPTIONS[1].long_name)},
                               QString::fromUtf8(OPTIONS[1].description));
    parser.addOption(help);
    parser.addOption(version);
    std::vector<QCommandLineOption> own;
    for (const ProgramOption& o : extra) {
        QStringList names;
        if (*o.short_name) names << QString::fromLatin1(o.short_name);
        names << QString::fromLatin1(o.long_name);
        own.emplace_back(names, QString::fromUtf8(o.description), QString::fromUtf8(o.value_name));
        parser.addOption(own.back());
    }
    CommandLine line;
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Named as typed, with its one or two dashes.
            const QString& name = unknown.first();
            QString typed = QStringLiteral("--") + name;
            for (const QString& a : arguments)
                if (a == QStringLiteral("-") + name || a.startsWith(QStringLiteral("-") + name + QLatin1Char('='))) typed = QStringLiteral("-") + name;
            line.error = "Fehler: unbekannte Option \"" + typed.toStdString() + "\".";
        } else {
            line.error = "Fehler: " + parser.errorText().toStdString();
        }
        return line;
    }
    line.ok = true;
    line.help = parser.isSet(help);
    line.version = parser.isSet(version);
    line.positional = parser.positionalArguments();
    for (std::size_t i = 0; i < own.size(); ++i)
        if (parser.isSet(own[i])) line.options[extra[i].long_name] = *extra[i].value_name ? parser.value(own[i]).toStdString() : "";
    return line;
}

std::string version_line() { return std::string("QUOM-Wertstrom-Tool ") + QUOM_VERSION; }

std::string options_help(std::span<const ProgramOption> extra) {
    std::string text = "Optionen:\n";
    std::size_t width = 16;
    for (const ProgramOption& o : extra)
        width = std::max(width, std::strlen(o.long_name) + std::strlen(o.value_name) + 10);
    auto row = [&text, width](const std::string& names, const std::string& description) {
        text += "  " + names + std::string(names.size() < width ? width - names.size() : 1, ' ') + description + "\n";
    };
    for (const OptionText& o : OPTIONS) row(std::string("-") + o.short_name + ", --" + o.long_name, o.description);
    for (const ProgramOption& o : extra) {
        std::string names = *o.short_name ? std::string("-") + o.short_name + ", --" + o.long_name : std::string("--") + o.long_name;
        if (*o.value_name) names += std::string(" ") + o.value_name;
        row(names, o.description);
    }
    row("--", "Alles Folgende sind Dateinamen, auch wenn sie mit - beginnen");
    return text;
}

}  // namespace quom

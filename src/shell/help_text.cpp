/*
 * Assembles the help text from the interpreter's command table, so a row added there shows up
 * without a change here. Rows are picked by their help section and keep table order within it,
 * while the order of the sections is fixed by the calls below. The two sections passed in are
 * inserted unchanged between the ROI and statistics parts.
 */
#include "shell/help_text.h"

#include "shell/command_interpreter.h"

namespace shell {
namespace {

// The interpreter's rows of one section, in table order.
std::string RowsOf(const char* heading, HelpSection section) {
    // The heading appears even when no row belongs to the section.
    std::string text = heading;
    for (const CommandRow& row : CommandRows()) {
        if (row.help != section) continue;
        text += "#   ";
        text += row.word;
        // Nothing is put between word and synopsis or after them, so the synopsis itself has to
        // bring the separating blank and the line break.
        text += row.synopsis;
    }
    return text;
}

}  // namespace

std::string BuildHelpText(const std::string& profiler_section, const std::string& penetrameter_section) {
    std::string text = "\r\n# Available commands are:\r\n";
    text += "#  exit|quit - exit from remote shell, i.e. break connection to Vuma! (only meaningful for telnet "
            "interface / remote controller)\r\n";
    // Top rows follow the introduction directly, without a heading and with one blank less of
    // indent than RowsOf uses.
    for (const CommandRow& row : CommandRows()) {
        if (row.help != HelpSection::Top) continue;
        text += "#  ";
        text += row.word;
        text += row.synopsis;
    }
    text += RowsOf("\r\n# Image Input, Output, Description:\r\n", HelpSection::ImageIo);
    text += RowsOf("\r\n# LUT and other local transformations:\r\n", HelpSection::Lut);
    text += RowsOf("\r\n# Zooming/Panning:\r\n", HelpSection::Zoom);
    text += RowsOf("\r\n# Brigtness/Contrast/Gamma ajustments:\r\n", HelpSection::Levers);
    text += RowsOf("\r\n# Filtering:\r\n", HelpSection::Filtering);
    text += RowsOf("\r\n# Morphological operations (binary):\r\n", HelpSection::Morphology);
    text += RowsOf("\r\n# Geometry transforms:\r\n", HelpSection::Geometry);
    text += RowsOf("\r\n# ROI management:\r\n", HelpSection::Roi);
    text += profiler_section;
    text += penetrameter_section;
    text += RowsOf("\r\n# Statistic window:\r\n", HelpSection::Statistics);
    text += RowsOf("\r\n# Rectangular anotation:\r\n", HelpSection::RectAnotation);
    text += RowsOf("\r\n# Circular anotation:\r\n", HelpSection::CircAnotation);
    return text;
}

}  // namespace shell

/*
 * Turns lines of a test script into actions on the running app's screen. runScript reads one line
 * at a time and passes it to execute. execute splits it with parseCommand into the whole trimmed
 * line, a verb and an argument, checks the argument (numbers go through parseNumber) and calls the
 * driver method, application or store that the verb names. Each command returns the text to print,
 * which is empty when there is nothing to report. A bad command throws ScreenDriverError, which
 * runScript prints and counts without stopping, so later lines still run.
 */
#include "platform/ui/ScreenDriver.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Trimmed.h"
#include "platform/ui/Application.h"
#include "platform/ui/ContactsStore.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <string_view>

namespace platform::ui {

namespace {

using platform::foundation::trimmed;

// The list the help verb prints; each verb listed here has its own branch in execute.
const char* helpText()
{
    return "commands:\n"
           "  tap <text>                  tap the button, row, field or item that shows <text>\n"
           "  type <text>                 type into the field being edited\n"
           "  paste <text>                paste <text> into the field being edited, as one change\n"
           "  delete [n]                  press the delete key n times (once without n)\n"
           "  return                      press the keyboard's Return key\n"
           "  swipe <text> <offset>       drag a row's swipeable part, or a paged view, to rest at <offset>\n"
           "  alert <title>               press the alert's button <title>\n"
           "  picker pick [file.png]      pick a picture (a sample one without a file)\n"
           "  picker cancel               cancel the image picker\n"
           "  wait <seconds>              let time pass\n"
           "  background <seconds>        leave the app, wait, come back\n"
           "  memory-warning              warn the app that memory is short\n"
           "  screen                      print the screen\n"
           "  expect <text>               fail unless something on screen shows <text> (the program waits\n"
           "                              for it, up to 20 s)\n"
           "  camera on|off               give the device a camera or take it away\n"
           "  contacts <file.json>        fill the device's address book from a file\n"
           "  contacts-access <status>    not-determined, restricted, denied or authorized\n"
           "  help                        print this list\n";
}

}

// Blank lines and lines starting with # come back with an empty verb, which execute treats as
// nothing to do. Otherwise the verb runs to the first space and the argument is the trimmed rest:
// "swipe  Acme Ltd 0" gives verb swipe and argument "Acme Ltd 0". The first field keeps the whole
// trimmed line for commands that need the text exactly as written.
ScreenDriver::Command ScreenDriver::parseCommand(const std::string& line)
{
    // Editors that save UTF-8 with a byte order mark put it before a script's first command.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    std::string command { trimmed(
        line.starts_with(byteOrderMark) ? line.substr(byteOrderMark.size()) : line) };
    if (command.empty() || command[0] == '#')
        return { command, "", "" };
    auto space = command.find(' ');
    // With no space, substr(0, npos) makes the whole line the verb and the argument stays empty.
    return { command, command.substr(0, space),
        space == std::string::npos ? "" : std::string(trimmed(command.substr(space + 1))) };
}

// Accepts only text that std::stod reads to its last character as a finite number. "2.5" passes,
// while "2.5s" (3 of 4 characters read), "" and "inf" throw, with `what` naming the command in the
// message.
double ScreenDriver::parseNumber(const std::string& text, const std::string& what)
{
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        // A failed parse counts as nothing used, so the check below reports it like any other bad
        // number.
        used = 0;
    }
    if (text.empty() || used != text.size() || !std::isfinite(value))
        throw ScreenDriverError(what + " needs a number, not \"" + text + "\"");
    return value;
}

std::string ScreenDriver::execute(const std::string& line)
{
    auto [commandLine, verb, argument] = parseCommand(line);
    if (verb.empty())
        return "";
    // Throws naming the verb and what it lacks, as in "tap needs the text of what to tap".
    auto requireArgument = [&](const std::string& what) {
        if (argument.empty())
            throw ScreenDriverError(verb + " needs " + what);
    };

    if (verb == "tap") {
        requireArgument("the text of what to tap");
        tap(argument);
        return "";
    }
    // Typed and pasted text keeps its inner spaces as written, after the one space that ends the verb.
    std::string text = commandLine.size() > verb.size() ? commandLine.substr(verb.size() + 1) : "";
    // The raw text, not the trimmed argument, is typed, so "type  hi" types " hi".
    if (verb == "type") {
        requireArgument("the text to type");
        std::size_t characters = 0;
        // Counts characters, not bytes, stepping by each UTF-8 sequence's length. "café" is 4
        // characters in 5 bytes, which is what gets compared with the count type reports taking.
        for (std::size_t i = 0; i < text.size(); i += foundation::utf8CharacterLength(text, i))
            ++characters;
        auto typed = type(text);
        // A field that takes fewer characters gives a note, not an error, so the script goes on.
        if (typed < characters)
            return "the field took " + std::to_string(typed) + " of " + std::to_string(characters)
                + " characters\n";
        return "";
    }
    if (verb == "paste") {
        requireArgument("the text to paste");
        return paste(text) ? "" : "the field refused the pasted text\n";
    }
    if (verb == "delete") {
        std::size_t times = 1;
        if (!argument.empty()) {
            double count = parseNumber(argument, "delete");
            // Rejects zero, negatives, fractions such as 2.5 and counts above a million before the
            // cast to size_t.
            if (count < 1 || count != std::floor(count) || count > 1e6)
                throw ScreenDriverError("delete needs a whole number of presses, not \"" + argument + "\"");
            times = static_cast<std::size_t>(count);
        }
        auto deleted = deleteBackward(times);
        if (deleted < times)
            return "the field deleted " + std::to_string(deleted) + " of " + std::to_string(times)
                + " characters\n";
        return "";
    }
    if (verb == "return") {
        pressReturn();
        return "";
    }
    if (verb == "swipe") {
        // The offset is the last word, so row texts may hold spaces: "Acme Ltd 0" splits into
        // "Acme Ltd" and 0.
        auto last = argument.rfind(' ');
        if (last == std::string::npos)
            throw ScreenDriverError("swipe needs a row's text and an offset, as in \"swipe Acme Ltd 0\"");
        double offset = parseNumber(argument.substr(last + 1), "swipe");
        std::string text { trimmed(argument.substr(0, last)) };
        // The second value from swipeable picks the wording of the reply, row or page.
        bool isRow = swipeable(text).second;
        double rest = swipe(text, offset);
        return std::string(isRow ? "the row" : "the page") + " rests at offset " + formatNumber(rest) + "\n";
    }
    if (verb == "alert") {
        requireArgument("the title of the alert's button");
        pickAlertAction(argument);
        return "";
    }
    if (verb == "picker") {
        if (argument == "cancel") {
            cancelImagePicker();
            return "";
        }
        if (argument == "pick") {
            pickImage();
            return "";
        }
        // rfind at position 0 tests for the "pick " prefix; the file name is what follows its 5
        // characters.
        if (argument.rfind("pick ", 0) == 0) {
            std::string file { trimmed(argument.substr(5)) };
            auto bytes = foundation::Files::readBytes(file);
            // A missing file and bytes that are not a PNG both end in the same error.
            auto image = bytes ? Image::fromPNGData(*bytes) : nullptr;
            if (!image)
                throw ScreenDriverError("cannot read a PNG picture from " + file);
            pickImage(image);
            return "";
        }
        throw ScreenDriverError("picker needs \"pick\", \"pick <file.png>\" or \"cancel\"");
    }
    if (verb == "wait") {
        requireArgument("a number of seconds");
        wait(parseNumber(argument, "wait"));
        return "";
    }
    if (verb == "background") {
        requireArgument("a number of seconds");
        background(parseNumber(argument, "background"));
        return "";
    }
    if (verb == "memory-warning") {
        Application::shared().receiveMemoryWarning();
        return "";
    }
    if (verb == "screen")
        return screen();
    if (verb == "expect") {
        requireArgument("the text the screen should show");
        auto note = expect(argument);
        return note.empty() ? "" : note + "\n";
    }
    if (verb == "camera") {
        if (argument != "on" && argument != "off")
            throw ScreenDriverError("camera needs \"on\" or \"off\"");
        ImagePickerController::setCameraAvailable(argument == "on");
        return "";
    }
    if (verb == "contacts") {
        requireArgument("a JSON file of contacts");
        if (!ContactsStore::loadDeviceContacts(argument))
            throw ScreenDriverError("cannot read contacts from " + argument);
        return "";
    }
    if (verb == "contacts-access") {
        // The names a script may use, matched exactly; any other argument falls through to the
        // throw below.
        static const std::pair<const char*, ContactsAuthorizationStatus> statuses[] = {
            { "not-determined", ContactsAuthorizationStatus::NotDetermined },
            { "restricted", ContactsAuthorizationStatus::Restricted },
            { "denied", ContactsAuthorizationStatus::Denied },
            { "authorized", ContactsAuthorizationStatus::Authorized },
        };
        for (auto& [name, status] : statuses) {
            if (argument == name) {
                ContactsStore::setAuthorizationStatus(status);
                return "";
            }
        }
        throw ScreenDriverError("contacts-access needs not-determined, restricted, denied or authorized");
    }
    if (verb == "help")
        return helpText();
    throw ScreenDriverError("unknown command \"" + verb + "\" (\"help\" lists the commands)");
}

// Returns how many lines failed. Each line's output is flushed as soon as it runs, so the text
// before a long wait or background shows first.
std::size_t ScreenDriver::runScript(std::istream& input, std::ostream& output)
{
    std::size_t failures = 0;
    std::string line;
    while (std::getline(input, line)) {
        try {
            output << execute(line);
        } catch (const std::exception& error) {
            ++failures;
            output << "error: " << error.what() << "\n";
        }
        output.flush();
    }
    return failures;
}

}

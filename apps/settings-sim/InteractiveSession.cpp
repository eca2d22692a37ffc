/*
 * Runs a blocking loop: draw the page on top of the stack, wait for one key, act on it, then let
 * the main run loop finish its pending work before the next drawing. Drawing, moving and acting
 * each ask RowPresenter for the rows afresh, and one index counted across all sections ties them
 * together. That index means the same row to them only while all three walk the sections in the
 * same order with the same filter. Text is measured in UTF-8 characters, and terminal modes are
 * restored when the loop's function returns.
 */
#include "InteractiveSession.h"

#include "RowPresenter.h"

#include "platform/base/RunLoop.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

const std::string kDisabledMark = " (disabled)";

// Puts the terminal in raw mode for the life of the object.
class RawTerminal {
  public:
    RawTerminal() {
        // Fails when standard input is not a terminal; the modes are then neither changed nor
        // restored.
        active_ = tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (!active_)
            return;
        termios raw = saved_;
        // Without ICANON a key arrives at once instead of after Enter, and without ECHO it is not
        // printed over the page.
        raw.c_lflag &= ~(ICANON | ECHO);
        // With one byte as the minimum and no timer, read() blocks until a key comes, so the loop
        // does not spin.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        std::fputs("\x1b[?25l", stdout);
    }
    ~RawTerminal() {
        // Resets colours and shows the cursor again before the saved modes return, so the shell's
        // prompt starts on a plain new line.
        std::fputs("\x1b[0m\x1b[?25h\n", stdout);
        std::fflush(stdout);
        if (active_)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }

  private:
    termios saved_{};
    bool active_ = false;
};

// Widths under 30 count as unknown and give 80. The floor matters to the unsigned arithmetic in
// draw(): at 30 columns a long value still leaves 30 - 2 - 11 - 15 = 2 characters for the label,
// while at 20 the subtraction would wrap around.
int terminalWidth() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 30)
        return size.ws_col;
    return 80;
}

// Characters of UTF-8 text (not bytes), so widths and cuts fall between characters.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        // Bytes of the form 10xxxxxx continue a character, so the two bytes of "é" (C3 A9) stay in
        // one element.
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Word-wrapped lines of at most `width` characters; newlines kept.
std::vector<std::string> wrapped(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The bound is inclusive so that empty text, or text ending in a newline, still gives a last
    // empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::vector<std::string> chars =
            characters(text.substr(start, end == std::string::npos ? end : end - start));
        while (chars.size() > width) {
            // Looks back from the limit for a space to break at. With width 10, "hello big world"
            // has a space at 9, giving "hello big" and then "world".
            size_t cut = width;
            while (cut > 0 && chars[cut] != " ")
                --cut;
            // No space to break at: the word is cut at the full width, which also ensures that
            // each pass removes something.
            if (cut == 0)
                cut = width;
            std::string line;
            for (size_t i = 0; i < cut; ++i)
                line += chars[i];
            lines.push_back(line);
            // The space at the break is dropped, so the next line does not begin with it.
            chars.erase(chars.begin(), chars.begin() + long(cut) + (chars[cut] == " " ? 1 : 0));
        }
        std::string line;
        for (const auto& c : chars)
            line += c;
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Shows only the first line of the text, padded with spaces so that what follows lines up. An
// ellipsis marks anything left out: at width 6 "Settings" becomes "Setti…", and "One\nTwo" becomes
// "One…" and two spaces.
std::string fitted(const std::string& text, size_t width) {
    std::vector<std::string> chars = characters(text.substr(0, text.find('\n')));
    std::string out;
    size_t shown = chars.size() > width ? width - 1 : chars.size();
    for (size_t i = 0; i < shown; ++i)
        out += chars[i];
    if (chars.size() > width || text.find('\n') != std::string::npos)
        out += "…";
    while (characters(out).size() < width)
        out += ' ';
    return out;
}

// Takes the names RowPresenter::backgroundName() gives. An "rgba(...)" colour is not reproduced:
// it gets bright text on grey.
std::string colorCode(const std::string& background) {
    if (background == "white")
        return "\x1b[47;30m";
    if (background == "clear" || background == "none")
        return "\x1b[49;39m";
    return "\x1b[100;97m";
}

} // namespace

int InteractiveSession::run() {
    stack_.push_back(app_.mainPage());
    // The page must be opened before moveSelection() and draw(), which read rows from its table.
    SettingsApp::open(stack_.back());
    RawTerminal terminal;
    moveSelection(0);
    while (!quit_) {
        draw();
        handle(readKey());
        // Work queued by the key just handled runs here, so the next drawing can show its result.
        base::RunLoop::main().runUntilIdle();
    }
    return 0;
}

InteractiveSession::Key InteractiveSession::readKey() const {
    unsigned char c = 0;
    // End of input or a read error quits, as otherwise the loop would draw forever without a key.
    if (read(STDIN_FILENO, &c, 1) != 1)
        return Key::Quit;
    if (c == '\r' || c == '\n')
        return Key::Enter;
    if (c == ' ')
        return Key::Space;
    if (c == 'q')
        return Key::Quit;
    if (c != 0x1b)
        return Key::None;
    // A lone Escape, or the start of an arrow key's sequence.
    pollfd input{STDIN_FILENO, POLLIN, 0};
    unsigned char seq[2];
    // The rest of an arrow key's sequence follows at once, so 50 ms of silence means Escape was
    // pressed alone. Up, for example, arrives as 1B 5B 41.
    if (poll(&input, 1, 50) <= 0 || read(STDIN_FILENO, &seq[0], 1) != 1)
        return Key::Escape;
    if (seq[0] != '[' || read(STDIN_FILENO, &seq[1], 1) != 1)
        return Key::Escape;
    switch (seq[1]) {
    case 'A':
        return Key::Up;
    case 'B':
        return Key::Down;
    case 'C':
        return Key::Right;
    case 'D':
        return Key::Left;
    default:
        return Key::None;
    }
}

void InteractiveSession::moveSelection(int direction) {
    std::vector<RowPresenter::Row> rows;
    for (auto& section : RowPresenter::present(*stack_.back(), app_.rowFilter()))
        for (auto& row : section.rows)
            rows.push_back(row);
    // Leaves before rows.size() - 1 can wrap around on an empty page.
    if (rows.empty())
        return;
    long count = long(rows.size()), index = long(std::min(selected_, rows.size() - 1));
    int step = direction == 0 ? 1 : direction;
    // From the current row (direction 0) or the next one, the first selectable row that way.
    for (long i = direction == 0 ? index : index + step; i >= 0 && i < count; i += step)
        if (rows[size_t(i)].selectable) {
            selected_ = size_t(i);
            return;
        }
    // Nothing selectable at or below the current row, so look upwards too. A plain Up or Down that
    // finds nothing leaves the selection where it was.
    if (direction == 0)
        for (long i = index; i >= 0; --i)
            if (rows[size_t(i)].selectable) {
                selected_ = size_t(i);
                return;
            }
}

void InteractiveSession::handle(Key key) {
    // This copy of the pointer keeps the page alive even when Escape pops it from the stack.
    auto page = stack_.back();
    std::vector<RowPresenter::Row> rows;
    for (auto& section : RowPresenter::present(*page, app_.rowFilter()))
        for (auto& row : section.rows)
            rows.push_back(row);
    const RowPresenter::Row* row =
        selected_ < rows.size() && rows[selected_].selectable ? &rows[selected_] : nullptr;
    switch (key) {
    case Key::Up:
        moveSelection(-1);
        break;
    case Key::Down:
        moveSelection(+1);
        break;
    case Key::Quit:
        quit_ = true;
        break;
    case Key::Escape:
        stack_.pop_back();
        selected_ = 0;
        // An empty stack must end the loop, because draw() and handle() both take its last
        // element.
        if (stack_.empty())
            quit_ = true;
        else
            moveSelection(0);
        break;
    case Key::Enter:
        if (row && row->specifier->cellType() == PSCellType::Link)
            if (auto next = page->controllerForSpecifier(row->specifier)) {
                SettingsApp::open(next);
                stack_.push_back(next);
                selected_ = 0;
                moveSelection(0);
            }
        break;
    case Key::Space:
        if (row && row->specifier->cellType() == PSCellType::Switch) {
            auto indexPath = page->indexPathForSpecifier(row->specifier);
            auto cell = indexPath ? page->table()->cellForRowAtIndexPath(*indexPath) : nullptr;
            // The new state is the opposite of what the cell shows; a row without a cell counts as
            // off and is switched on.
            page->applyValue(row->specifier, !(cell && cell->valueText() == "on"));
        }
        break;
    case Key::Left:
    case Key::Right:
        if (row) {
            auto indexPath = page->indexPathForSpecifier(row->specifier);
            auto cell = indexPath ? page->table()->cellForRowAtIndexPath(*indexPath) : nullptr;
            if (cell)
                if (auto value =
                        SettingsApp::steppedValue(row->specifier, cell->value(), key == Key::Left ? -1 : 1))
                    page->applyValue(row->specifier, *value);
        }
        break;
    case Key::None:
        break;
    }
}

void InteractiveSession::draw() {
    auto page = stack_.back();
    const size_t width = size_t(terminalWidth());
    std::string out = "\x1b[H\x1b[2J\x1b[1m" + page->title() + "\x1b[0m\n";
    size_t index = 0;
    for (const auto& section : RowPresenter::present(*page, app_.rowFilter())) {
        out += "\n";
        if (!section.header.empty())
            out += "\x1b[2m" + section.header + "\x1b[0m\n";
        for (const auto& row : section.rows) {
            const bool current = index++ == selected_ && row.selectable;
            // The leading space belongs to the value's width. At 80 columns " 50" leaves 80 - 2 -
            // 11 - 3 = 64 characters for the label.
            std::string value = row.value.empty() ? "" : " " + row.value;
            // Room for the marker, the value and " (disabled)" on one terminal line.
            size_t labelWidth =
                width - 2 - kDisabledMark.size() - std::min(width / 2, characters(value).size());
            std::vector<std::string> lines =
                row.wraps ? wrapped(row.label, labelWidth) : std::vector<std::string>{row.label};
            for (size_t i = 0; i < lines.size(); ++i) {
                std::string text = (current && i == 0 ? "> " : "  ") + fitted(lines[i], labelWidth);
                // Later lines of a wrapped label get blanks in place of the value, so the
                // highlight stays equally wide.
                text += i == 0 ? value : std::string(characters(value).size(), ' ');
                out += colorCode(row.background) + (row.enabled ? "" : "\x1b[2m") +
                       (current ? "\x1b[7m" : "") + text + "\x1b[0m" +
                       (row.enabled || i > 0 ? "" : kDisabledMark) + "\n";
            }
        }
        if (!section.footer.empty())
            out += "\x1b[2m" + section.footer + "\x1b[0m\n";
    }
    out += "\n\x1b[2mUp/Down move  Enter open  Space switch  Left/Right change  Esc back  q quit\x1b[0m\n";
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
}

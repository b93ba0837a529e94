/*
 * Turns a visual format string such as "H:|-[a(>=50)]-8-[b]|" into layout constraints by walking
 * it once with a cursor. The parser reads an optional orientation prefix, an optional leading '|',
 * then bracketed views joined by connections, and an optional closing '|'. Each connection is held
 * as pending until the element after it is known, then becomes one constraint per predicate. Size
 * predicates written inside a view's parentheses are stored in m_viewPredicates and become
 * constraints right after that view's spacing constraints. Any error throws LayoutError, showing
 * the format with a caret under the position at fault.
 */
#include "platform/ui/VisualFormat.h"

#include "platform/foundation/AsciiDigit.h"

#include "platform/ui/View.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace platform::ui {

namespace {

// One term of a connection or size list. A default-built Predicate means "== 0 at required
// priority", which is how a touching connection is expressed. When view is set, the term compares
// against that view's size rather than a constant.
struct Predicate {
    LayoutRelation relation { LayoutRelation::Equal };
    double constant { 0 };
    std::shared_ptr<View> view;
    float priority { LayoutPriority::required };
};

// The distance between two neighbouring elements.
struct Connection {
    // Touching is written with no dash and gives a distance of 0. Standard is a lone '-' and uses
    // the standard spacing. Predicates is "-…-" and carries its terms in predicates, which stays
    // empty for the other two kinds.
    enum class Kind { Touching, Standard, Predicates } kind { Kind::Touching };
    std::vector<Predicate> predicates;
};

// Holds references to the caller's views and metrics and a view of the format text, so all three
// must outlive the parser.
class Parser {
public:
    Parser(std::string_view format, const VisualFormat::Views& views, const VisualFormat::Metrics& metrics)
        : m_format(format)
        , m_views(views)
        , m_metrics(metrics)
    {
    }

    // Moves m_constraints out when it returns, so each Parser is meant for a single parse.
    std::vector<std::shared_ptr<Constraint>> parse()
    {
        skipSpace();
        // Without a prefix the orientation stays horizontal; m_position - 2 is the first character
        // of whichever prefix was just accepted.
        if (acceptText("H:") || acceptText("V:"))
            m_horizontal = m_format[m_position - 2] == 'H';
        skipSpace();
        bool leadingSuperview = accept('|');
        std::optional<Connection> pending;
        // The leading connection is read at once but cannot be applied until the first view is
        // known.
        if (leadingSuperview)
            pending = parseConnection();
        std::shared_ptr<View> previous;
        while (true) {
            skipSpace();
            // Every element must be a bracketed view, so an empty format or "|-|" fails here with
            // "expected a view".
            if (!peek('['))
                fail(previous ? "expected a view or '|'" : "expected a view");
            auto view = parseView();
            // The first view gets a leading constraint only after a leading '|'; later views are
            // tied to the one before.
            if (!previous && leadingSuperview)
                connectToSuperviewStart(view, *pending);
            else if (previous)
                connect(previous, view, *pending);
            // Size constraints follow the spacing constraints for the same view in the result.
            appendViewPredicates(view);
            previous = view;
            skipSpace();
            // A format may end straight after a view, with no closing '|', leaving that view's
            // trailing edge unconstrained.
            if (atEnd())
                return std::move(m_constraints);
            pending = parseConnection();
            skipSpace();
            // Anything other than '|' after a connection loops back and must be another view.
            if (accept('|')) {
                connectToSuperviewEnd(previous, *pending);
                skipSpace();
                if (!atEnd())
                    fail("unexpected text after the closing '|'");
                return std::move(m_constraints);
            }
        }
    }

private:
    // Elements

    std::shared_ptr<View> parseView()
    {
        // Looks the name up before reading predicates, and treats a key that maps to a null view
        // the same as a missing key.
        expect('[');
        skipSpace();
        std::size_t at = m_position;
        std::string name = parseName();
        if (name.empty())
            fail("expected a view name");
        auto found = m_views.find(name);
        // The caret points at the start of the name, not at where parsing stopped.
        if (found == m_views.end() || !found->second)
            fail("'" + name + "' is not a key in the views dictionary", at);
        // Cleared for each view so it holds only the predicates of the view just read, which
        // appendViewPredicates uses next.
        m_viewPredicates.clear();
        skipSpace();
        if (accept('(')) {
            // Views are allowed here, so "[b(==a)]" makes b as wide as a.
            m_viewPredicates = parsePredicateList(true);
            expect(')');
        }
        skipSpace();
        expect(']');
        return found->second;
    }

    // After '|' or ']': touching, '-' or '-predicates-'.
    Connection parseConnection()
    {
        skipSpace();
        Connection connection;
        if (!accept('-'))
            return connection;
        skipSpace();
        // A dash followed directly by '[' or '|' is the standard gap, as in "[a]-[b]".
        if (peek('[') || peek('|')) {
            connection.kind = Connection::Kind::Standard;
            return connection;
        }
        connection.kind = Connection::Kind::Predicates;
        // Several terms need parentheses, as in "-(>=8,<=20)-"; without them exactly one term is
        // read.
        if (accept('(')) {
            connection.predicates = parsePredicateList(false);
            expect(')');
        } else {
            connection.predicates.push_back(parsePredicate(false));
        }
        skipSpace();
        // A predicate gap must be closed by a second dash, so "[a]-8[b]" fails here.
        expect('-');
        return connection;
    }

    // Always reads at least one term, so "()" fails inside parsePredicate; terms are separated by
    // commas.
    std::vector<Predicate> parsePredicateList(bool allowViews)
    {
        std::vector<Predicate> list { parsePredicate(allowViews) };
        skipSpace();
        while (accept(',')) {
            list.push_back(parsePredicate(allowViews));
            skipSpace();
        }
        return list;
    }

    Predicate parsePredicate(bool allowViews)
    {
        Predicate predicate;
        skipSpace();
        // With no relation the term is "==". Two-character operators are matched whole, so a lone
        // '<' or '>' is left for the number or name parse to reject.
        if (acceptText("=="))
            predicate.relation = LayoutRelation::Equal;
        else if (acceptText(">="))
            predicate.relation = LayoutRelation::GreaterThanOrEqual;
        else if (acceptText("<="))
            predicate.relation = LayoutRelation::LessThanOrEqual;
        skipSpace();
        std::size_t at = m_position;
        // A number is tried first; names cannot start with a digit, so "8" never reaches the
        // dictionaries.
        if (auto number = parseNumber()) {
            predicate.constant = *number;
        } else {
            std::string name = parseName();
            if (name.empty())
                fail("expected a number, metric or view name");
            // Metrics are checked before views, so a key present in both reads as a constant.
            if (auto metric = m_metrics.find(name); metric != m_metrics.end()) {
                predicate.constant = metric->second;
            } else if (auto view = m_views.find(name); allowViews && view != m_views.end() && view->second) {
                predicate.view = view->second;
            } else {
                fail("'" + name + "' is not a key in the metrics" + (allowViews ? " or views" : "")
                        + " dictionary",
                    at);
            }
        }
        skipSpace();
        // A priority after '@' may be a number or a metric, as in "==8@750" or "==8@high" with
        // "high" in metrics.
        if (accept('@')) {
            skipSpace();
            std::size_t priorityAt = m_position;
            if (auto number = parseNumber()) {
                predicate.priority = float(*number);
            } else {
                std::string name = parseName();
                auto metric = m_metrics.find(name);
                if (metric == m_metrics.end())
                    fail("expected a priority", priorityAt);
                predicate.priority = float(metric->second);
            }
            // Checked after either form, so a metric with an out-of-range value fails the same way
            // as a literal.
            if (predicate.priority < 1 || predicate.priority > LayoutPriority::required)
                fail("a priority lies between 1 and 1000", priorityAt);
        }
        return predicate;
    }

    // Constraints

    LayoutAttribute leadingEdge() const
    {
        // Horizontal formats use leading and trailing edges and width; vertical ones use top and
        // bottom edges and height.
        return m_horizontal ? LayoutAttribute::Leading : LayoutAttribute::Top;
    }
    LayoutAttribute trailingEdge() const
    {
        return m_horizontal ? LayoutAttribute::Trailing : LayoutAttribute::Bottom;
    }
    LayoutAttribute size() const { return m_horizontal ? LayoutAttribute::Width : LayoutAttribute::Height; }

    // The multiplier is always 1. The constant is passed separately from the predicate so
    // size-to-view terms can use 0.
    void add(const std::shared_ptr<View>& first, LayoutAttribute firstAttribute, const Predicate& predicate,
        const std::shared_ptr<View>& second, LayoutAttribute secondAttribute, double constant)
    {
        auto constraint = Constraint::create(
            first, firstAttribute, predicate.relation, second, secondAttribute, 1, constant);
        constraint->setPriority(predicate.priority);
        m_constraints.push_back(std::move(constraint));
    }

    // Touching yields one "== 0" term, Standard one "== standard" term and Predicates a copy of
    // the parsed terms, all at the priority they carry. The standard value is chosen by the
    // caller: view-to-view or view-to-superview spacing.
    std::vector<Predicate> distances(const Connection& connection, double standard) const
    {
        switch (connection.kind) {
        case Connection::Kind::Touching:
            return { Predicate {} };
        case Connection::Kind::Standard: {
            Predicate predicate;
            predicate.constant = standard;
            return { predicate };
        }
        case Connection::Kind::Predicates:
            break;
        }
        return connection.predicates;
    }

    // Reached only when the format uses '|', so a view without a superview is an error only then.
    std::shared_ptr<View> superviewOf(const std::shared_ptr<View>& view)
    {
        auto superview = view->superview();
        if (!superview)
            fail("'|' stands for the superview, but " + Constraint::describeView(view.get()) + " has none");
        return superview;
    }

    // Builds later.leading relation earlier.trailing + constant. For example, "[a]-(>=8)-[b]"
    // gives b.leading >= a.trailing + 8, a gap of at least 8.
    void connect(const std::shared_ptr<View>& earlier, const std::shared_ptr<View>& later,
        const Connection& connection)
    {
        for (const auto& predicate : distances(connection, VisualFormat::standardSpacing))
            add(later, leadingEdge(), predicate, earlier, trailingEdge(), predicate.constant);
    }

    // "|-20-[a]" gives a.leading == superview.leading + 20.
    void connectToSuperviewStart(const std::shared_ptr<View>& view, const Connection& connection)
    {
        auto superview = superviewOf(view);
        for (const auto& predicate : distances(connection, VisualFormat::standardSuperviewSpacing))
            add(view, leadingEdge(), predicate, superview, leadingEdge(), predicate.constant);
    }

    // The superview comes first so the gap reads the same way as the others. "[a]-(>=10)-|" gives
    // superview.trailing >= a.trailing + 10, so at least 10 points are left after a.
    void connectToSuperviewEnd(const std::shared_ptr<View>& view, const Connection& connection)
    {
        auto superview = superviewOf(view);
        for (const auto& predicate : distances(connection, VisualFormat::standardSuperviewSpacing))
            add(superview, trailingEdge(), predicate, view, trailingEdge(), predicate.constant);
    }

    void appendViewPredicates(const std::shared_ptr<View>& view)
    {
        // A term naming a view relates the two sizes, for example b.width == a.width for
        // "[b(==a)]". A constant term becomes a single-view constraint such as a.width >= 50 for
        // "[a(>=50)]".
        for (const auto& predicate : m_viewPredicates) {
            if (predicate.view)
                add(view, size(), predicate, predicate.view, size(), 0);
            else
                add(view, size(), predicate, nullptr, LayoutAttribute::NotAnAttribute, predicate.constant);
        }
    }

    // Characters

    bool atEnd() const { return m_position >= m_format.size(); }
    bool peek(char c) const { return !atEnd() && m_format[m_position] == c; }

    bool accept(char c)
    {
        // Moves the cursor only on a match, so callers can try alternatives in turn.
        if (!peek(c))
            return false;
        ++m_position;
        return true;
    }

    bool acceptText(std::string_view text)
    {
        // substr clamps at the end of the text, so a prefix longer than what remains simply fails
        // to match.
        if (m_format.substr(m_position, text.size()) != text)
            return false;
        m_position += text.size();
        return true;
    }

    void expect(char c)
    {
        // Skips space first, so "( 8 )" and "[ a ]" parse the same as the tight forms.
        skipSpace();
        if (!accept(c))
            fail(std::string("expected '") + c + "'");
    }

    void skipSpace()
    {
        // The cast to unsigned char keeps bytes above 127 in the range std::isspace accepts.
        while (!atEnd() && std::isspace(static_cast<unsigned char>(m_format[m_position])))
            ++m_position;
    }

    std::string parseName()
    {
        std::size_t start = m_position;
        // Letters and '_' may start a name and digits may follow, so "view2" is read whole while
        // "2view" gives an empty name.
        auto isNameChar = [&](std::size_t i, char c) {
            return std::isalpha(static_cast<unsigned char>(c)) || c == '_'
                || (i > start && foundation::isAsciiDigit(c));
        };
        while (!atEnd() && isNameChar(m_position, m_format[m_position]))
            ++m_position;
        return std::string(m_format.substr(start, m_position - start));
    }

    std::optional<double> parseNumber()
    {
        std::size_t start = m_position;
        std::size_t end = start;
        // A sign counts only when a digit or '.' follows, so a lone '-' returns nothing and leaves
        // the cursor in place.
        if (end < m_format.size() && (m_format[end] == '-' || m_format[end] == '+'))
            ++end;
        if (end >= m_format.size()
            || !(foundation::isAsciiDigit(m_format[end]) || m_format[end] == '.'))
            return std::nullopt;
        // Takes every digit and dot. "1.2.3" is collected whole, then from_chars stops at the
        // second dot and the mismatch with end reports "malformed number".
        while (end < m_format.size()
            && (foundation::isAsciiDigit(m_format[end]) || m_format[end] == '.'))
            ++end;
        // A leading '+' is skipped because std::from_chars does not accept one; "+8" is parsed
        // from "8".
        const char* first = m_format.data() + start + (m_format[start] == '+' ? 1 : 0);
        double value = 0;
        auto result = std::from_chars(first, m_format.data() + end, value);
        if (result.ec != std::errc() || result.ptr != m_format.data() + end)
            fail("malformed number");
        // The cursor moves only after success, so the caret for a malformed number points at its
        // start.
        m_position = end;
        return value;
    }

    [[noreturn]] void fail(const std::string& reason) const { fail(reason, m_position); }

    // The caret line pads with as many spaces as at, clamped to the format length, so errors at
    // the end point just past the last character.
    [[noreturn]] void fail(const std::string& reason, std::size_t at) const
    {
        throw LayoutError("Unable to parse constraint format: " + reason + "\n" + std::string(m_format) + "\n"
            + std::string(std::min(at, m_format.size()), ' ') + "^");
    }

    std::string_view m_format;
    const VisualFormat::Views& m_views;
    const VisualFormat::Metrics& m_metrics;
    std::size_t m_position { 0 };
    bool m_horizontal { true };
    // Predicates of the view most recently read by parseView.
    std::vector<Predicate> m_viewPredicates;
    // Collected in creation order and returned by parse.
    std::vector<std::shared_ptr<Constraint>> m_constraints;
};

}

// A fresh parser per call, so no state carries over between formats.
std::vector<std::shared_ptr<Constraint>> VisualFormat::constraints(
    std::string_view format, const Views& views, const Metrics& metrics)
{
    return Parser(format, views, metrics).parse();
}

}

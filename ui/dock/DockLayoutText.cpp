/*
 * Converts dock layout trees to compact text and back, checks a parsed tree against the known
 * panes, and handles the text form of float positions. The text is a head letter followed by
 * nested nodes: round brackets hold two children, a direction letter and a ratio, while square
 * brackets hold a leaf's members or the reserve area. WriteNode and Parser must change together,
 * because the parser insists on the writer's order and ratio length. Parsing judges syntax only;
 * pane ids are judged afterwards by CheckDockLayout.
 */
#include "ui/dock/DockLayoutText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// A share from 0 to 1 with 17 decimals ("%.17f" in the C locale) is always this long.
constexpr int kRatioChars = 19;
// One digit, the point and these decimals add up to kRatioChars, so the two constants must change
// together.
constexpr int kRatioDecimals = 17;
// The shortest complete text is a head letter with a lone reserve area, such as D[:0D], which has
// six characters.
constexpr int kMinLayoutChars = 6;     // shorter stored texts are skipped
constexpr int kMinPositionChars = 8;   // shorter stored positions are ignored

void WriteNode(const DockLayoutNode& n, QString& out)
{
    switch (n.kind) {
    case DockLayoutNode::Reserve:
        out += n.hidden ? QStringLiteral("[:0H]") : QStringLiteral("[:0D]");
        return;
    case DockLayoutNode::Leaf:
        out += QLatin1Char('[');
        for (const auto& m : n.members)
            out += QStringLiteral(":%1%2%3").arg(m.id).arg(QLatin1Char(m.hidden ? 'H' : 'D')).arg(
                QLatin1Char(m.holder ? 'A' : 'I'));
        out += QLatin1Char(']');
        return;
    case DockLayoutNode::Split: {
        // Both children must exist; they are dereferenced without a test.
        out += QLatin1Char('(');
        WriteNode(*n.first, out);
        WriteNode(*n.second, out);
        // Written without the process locale: a comma-decimal locale would make the text unreadable.
        char ratio[64];
        const auto written = std::to_chars(ratio, ratio + sizeof ratio, n.ratio, std::chars_format::fixed,
                                           kRatioDecimals);
        out += QLatin1Char(n.orientation ? 'V' : 'R');
        // to_chars writes no terminating zero, so the length comes from written.ptr. A ratio
        // outside 0 to 1 is written as it stands, but Ratio refuses it on reading.
        out += QLatin1String(ratio, written.ptr - ratio);
        out += QLatin1Char(')');
        return;
    }
    }
}

// A recursive descent parser with one cursor over the text. A null or false result means malformed
// text and does not restore the cursor, so the whole parse must be given up. It holds a reference,
// so the text must outlive the parser.
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    std::unique_ptr<DockLayoutNode> Node()
    {
        if (Peek() == '(')
            return Split();
        if (Peek() == '[')
            return Leaf();
        return nullptr;
    }

    bool AtEnd() const { return m_pos == m_text.size(); }
    void Skip(int n) { m_pos += n; }

private:
    // Returns 0 at the end, which matches no expected character, so callers need no end test of
    // their own.
    char16_t Peek() const { return m_pos < m_text.size() ? m_text[m_pos].unicode() : 0; }
    bool Take(char16_t c)
    {
        if (Peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    std::unique_ptr<DockLayoutNode> Split()
    {
        ++m_pos;
        auto a = Node();
        if (!a)
            return nullptr;
        auto b = Node();
        if (!b)
            return nullptr;
        const char16_t orient = Peek();
        if (orient != 'V' && orient != 'R')
            return nullptr;
        ++m_pos;
        double ratio = 0;
        if (!Ratio(ratio) || !Take(')'))
            return nullptr;
        return DockLayoutNode::MakeSplit(std::move(a), std::move(b), orient == 'V', ratio);
    }

    bool Ratio(double& ratio)
    {
        if (m_pos + kRatioChars > m_text.size())
            return false;
        const QString digits = m_text.mid(m_pos, kRatioChars);
        // The shape is checked first because from_chars alone would stop early at a stray
        // character or accept a number without a point.
        for (int i = 0; i < kRatioChars; ++i) {
            const QChar c = digits[i];
            if (i == 1 ? c != QLatin1Char('.') : !c.isDigit())
                return false;
        }
        const QByteArray latin = digits.toLatin1();
        const auto read = std::from_chars(latin.constData(), latin.constData() + latin.size(), ratio,
                                          std::chars_format::fixed);
        // isDigit also accepts digits of other scripts; they have no Latin-1 form, so the text is
        // rejected here.
        if (read.ec != std::errc() || read.ptr != latin.constData() + latin.size())
            return false;
        m_pos += kRatioChars;
        // The shape allows any first digit, so a value such as 1.5 is refused only by this range
        // test.
        return std::isfinite(ratio) && ratio >= 0.0 && ratio <= 1.0;
    }

    std::unique_ptr<DockLayoutNode> Leaf()
    {
        ++m_pos;
        std::vector<DockLayoutMember> members;
        int holders = 0;
        while (Take(':')) {
            qint64 id = 0;
            int digits = 0;
            // Ten digits fit easily in 64 bits, so the range test below sees the true value:
            // 4294967295 passes and 4294967296 fails. An eleventh digit stays unread and then
            // fails as a state letter.
            while (Peek() >= '0' && Peek() <= '9' && digits < 10) {
                id = id * 10 + (Peek() - '0');
                ++m_pos;
                ++digits;
            }
            if (digits == 0 || id > 0xFFFFFFFFLL)
                return nullptr;
            const char16_t state = Peek();
            if (state != 'D' && state != 'H')
                return nullptr;
            ++m_pos;
            if (id == 0) {
                // The reserve area stands alone in its brackets and has no role.
                if (!members.empty() || !Take(']'))
                    return nullptr;
                return DockLayoutNode::MakeReserve(state == 'H');
            }
            const char16_t role = Peek();
            if (role != 'A' && role != 'I')
                return nullptr;
            ++m_pos;
            holders += role == 'A';
            members.push_back({static_cast<unsigned>(id), state == 'H', role == 'A'});
        }
        // A leaf needs at least one member and exactly one holder; no A or two of them make the
        // text malformed.
        if (!Take(']') || members.empty() || holders != 1)
            return nullptr;
        return DockLayoutNode::MakeLeaf(std::move(members));
    }

    const QString& m_text;
    int m_pos = 0;
};

int CheckNode(const DockLayoutNode& n, const std::set<unsigned>& known, bool reserveAllowed, int& reserves,
              std::set<unsigned>& used)
{
    switch (n.kind) {
    case DockLayoutNode::Reserve:
        // With the reserve allowed, the first one counts to 1 and passes, and a second counts to 2
        // and is misplaced.
        return reserveAllowed && ++reserves == 1 ? kLayoutOk : kLayoutMisplacedReserve;
    case DockLayoutNode::Leaf:
        // insert reports whether the id was new, so a repeated pane gets the same code as an
        // unknown one.
        for (const auto& m : n.members)
            if (!known.count(m.id) || !used.insert(m.id).second)
                return kLayoutUnknownPane;
        return kLayoutOk;
    case DockLayoutNode::Split: {
        const int r = CheckNode(*n.first, known, reserveAllowed, reserves, used);
        // The first failure wins. This relies on error codes being negative; otherwise the second
        // child's result would replace it.
        return r < 0 ? r : CheckNode(*n.second, known, reserveAllowed, reserves, used);
    }
    }
    return kLayoutMalformed;
}

int LeadingInt(const QString& s)
{
    // Leading blanks skipped, an optional sign, digits up to the first other character.
    const QByteArray a = s.trimmed().toLatin1();
    // Text without leading digits gives 0, and 12px gives 12.
    return static_cast<int>(std::strtol(a.constData(), nullptr, 10));
}

} // namespace

std::unique_ptr<DockLayoutNode> DockLayoutNode::MakeSplit(std::unique_ptr<DockLayoutNode> a,
                                                          std::unique_ptr<DockLayoutNode> b, int orientation,
                                                          double ratio)
{
    auto n = std::make_unique<DockLayoutNode>();
    n->kind = Split;
    n->first = std::move(a);
    n->second = std::move(b);
    // Any nonzero orientation is stored as 1, so trees built by hand and parsed trees compare
    // alike.
    n->orientation = orientation ? 1 : 0;
    n->ratio = ratio;
    return n;
}

std::unique_ptr<DockLayoutNode> DockLayoutNode::MakeLeaf(std::vector<DockLayoutMember> members)
{
    auto n = std::make_unique<DockLayoutNode>();
    n->kind = Leaf;
    n->members = std::move(members);
    return n;
}

std::unique_ptr<DockLayoutNode> DockLayoutNode::MakeReserve(int hidden)
{
    auto n = std::make_unique<DockLayoutNode>();
    n->kind = Reserve;
    n->hidden = hidden ? 1 : 0;
    return n;
}

QString WriteDockLayout(const DockLayoutTree& tree)
{
    // Without a root the result is the head letter alone, which ParseDockLayout refuses as too
    // short.
    QString out(tree.head);
    if (tree.root)
        WriteNode(*tree.root, out);
    return out;
}

int ParseDockLayout(const QString& text, DockLayoutTree& out)
{
    if (text.size() < kMinLayoutChars)
        return kLayoutMalformed;
    const QChar head = text[0];
    if (head != QLatin1Char('D') && head != QLatin1Char('H'))
        return kLayoutMalformed;
    Parser p(text);
    p.Skip(1);
    auto root = p.Node();
    // Text left over after the root node makes the whole layout malformed.
    if (!root || !p.AtEnd())
        return kLayoutMalformed;
    // out is written only after full success, so a failed parse leaves the caller's tree as it
    // was.
    out.head = head;
    out.root = std::move(root);
    return kLayoutOk;
}

int CheckDockLayout(const DockLayoutTree& tree, const std::set<unsigned>& knownIds, bool reserveAllowed,
                    std::set<unsigned>& usedIds)
{
    if (!tree.root)
        return kLayoutOk;
    // Reserve areas are counted per call, but usedIds belongs to the caller: passing one set for
    // several trees also catches a pane that appears in two of them. Ids added before a failure
    // stay in it.
    int reserves = 0;
    return CheckNode(*tree.root, knownIds, reserveAllowed, reserves, usedIds);
}

FloatPosition ParseFloatPosition(const QString& text)
{
    FloatPosition p;
    if (text.size() < kMinPositionChars)
        return p;
    // The order must match FormatFloatPosition. Missing parts keep their defaults and parts after
    // the fourth are ignored: 100:2000 sets only x and y.
    int* fields[] = {&p.x, &p.y, &p.width, &p.height};
    const QStringList parts = text.split(QLatin1Char(':'));
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *fields[i] = LeadingInt(parts[i]);
    return p;
}

QString FormatFloatPosition(const FloatPosition& p)
{
    return QStringLiteral("%1:%2:%3:%4").arg(p.x).arg(p.y).arg(p.width).arg(p.height);
}

QString LayoutContainerName(int siteId)
{
    // The cast makes a negative id print as eight hex digits without a minus sign: 26 gives
    // Layout_Site_1A and -1 gives Layout_Site_FFFFFFFF. toUpper touches only the number.
    return QStringLiteral("Layout_Site_") + QString::number(static_cast<unsigned>(siteId), 16).toUpper();
}

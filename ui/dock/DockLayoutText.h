#pragma once

// The stored text of one dock tree and its parser.
//
//   text    := head node?            head 'D' (main tree, shown floating site) or 'H' (hidden one)
//   node    := split | leaf | reserve
//   split   := "(" node node orient ratio ")"     orient 'V' side by side, 'R' stacked;
//                                                ratio "%.17f" of the first child's share
//   leaf    := "[" (":" id state role)+ "]"      state 'D' shown / 'H' hidden, role 'A' holder / 'I'
//   reserve := "[:0" state "]"
//
// The parser is strict: a text that does not follow the grammar exactly is refused whole.

#include "core/HarbixApi.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <vector>

struct HARBIX_API DockLayoutMember {
    unsigned id = 0;
    int hidden = 0;
    int holder = 0;
    bool operator==(const DockLayoutMember&) const = default;
};

struct HARBIX_API DockLayoutNode {
    enum Kind { Split, Leaf, Reserve };
    Kind kind = Leaf;
    int orientation = 0;                        // split
    double ratio = 0.5;                         // split
    std::unique_ptr<DockLayoutNode> first, second;
    std::vector<DockLayoutMember> members;      // leaf, in tab order
    int hidden = 0;                             // reserve

    static std::unique_ptr<DockLayoutNode> MakeSplit(std::unique_ptr<DockLayoutNode> a,
                                                     std::unique_ptr<DockLayoutNode> b, int orientation,
                                                     double ratio);
    static std::unique_ptr<DockLayoutNode> MakeLeaf(std::vector<DockLayoutMember> members);
    static std::unique_ptr<DockLayoutNode> MakeReserve(int hidden);
};

struct HARBIX_API DockLayoutTree {
    QChar head = QLatin1Char('D');
    std::unique_ptr<DockLayoutNode> root;       // NULL: the tree is empty
};

inline constexpr int kLayoutOk = 0;
inline constexpr int kLayoutMalformed = -1;    // the text does not follow the grammar
inline constexpr int kLayoutUnknownPane = -2;  // an id names no pane, or a pane appears twice
inline constexpr int kLayoutMisplacedReserve = -3;

HARBIX_API QString WriteDockLayout(const DockLayoutTree& tree);

// Parses one text. Returns kLayoutOk or kLayoutMalformed.
HARBIX_API int ParseDockLayout(const QString& text, DockLayoutTree& out);

// Checks a parsed tree against a site: every id names a pane of knownIds, no pane appears
// twice in usedIds (shared between the trees of one site), the reserve only where allowed and
// at most once.
HARBIX_API int CheckDockLayout(const DockLayoutTree& tree, const std::set<unsigned>& knownIds,
                               bool reserveAllowed, std::set<unsigned>& usedIds);

// "Position%d" of a floating site: up to four integers separated by ':'; missing ones keep the
// defaults (0, 0, 400, 400); texts of 7 characters or fewer are ignored.
struct HARBIX_API FloatPosition {
    int x = 0, y = 0, width = 400, height = 400;
};
HARBIX_API FloatPosition ParseFloatPosition(const QString& text);
HARBIX_API QString FormatFloatPosition(const FloatPosition& p);

// "Layout_Site_%X" of a site id.
HARBIX_API QString LayoutContainerName(int siteId);

#pragma once

// The navigation trees of the access workspace: the configuration tree (tab 0) and the query
// tree (tab 2). Each item stands for a site and carries its site command; choosing an item
// opens the site through the frame, and the subsystem tells the tree which item to select when
// the site changes by other means. A click on an item asks the main window for its help topic.

#include "ui/frame/LeftPane.h"

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class CBgTree;
class CSubSystem;
class QTreeWidgetItem;

// One item of a navigation tree.
struct AcNavItem {
    bool group;       // a top-level group; the others are children of the group before them
    unsigned textId;  // text (1, section, textId)
    int image;        // index in the shared image list
    int site;
    bool expertOnly;
    int helpTopic;    // 0: none
    unsigned textSection = 0;  // 0: the tree's own section
};

// The configuration and query trees as data.
const std::vector<AcNavItem>& AcConfigTree();
const std::vector<AcNavItem>& AcQueryTree();
// The help topic of the tree item of a site (0: none).
int AcNavHelpTopic(const std::vector<AcNavItem>& tree, int site);

class CAcLeftPane : public CLeftPane {
    Q_OBJECT
public:
    // The id of the tree inside the pane.
    static constexpr int kTreeId = 1;

    CAcLeftPane(CSubSystem* owner, const std::vector<AcNavItem>& items, unsigned textSection, QString widthKey,
                QRect background);
    ~CAcLeftPane() override;

    // Reads the width, creates the pane and its tree and fills it.
    int Create(CDockFrameWnd* frame);
    // WM_LEFTPANE_SELECTSITE: selects the visible item of site, if there is one. 0.
    int SelectSite(int site);
    void OnAcceptTrack(const QRect& drag) override;

    CBgTree* Tree() const { return m_tree; }
    // The item of a site, or nullptr.
    QTreeWidgetItem* ItemOf(int site) const;
    // Whether an item is shown as not usable (grey).
    bool IsGreyed(const QTreeWidgetItem* item) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Fill();
    // The width that shows every label of the tree whole.
    int FittedWidth() const;
    bool Allowed(int site) const;
    // Before the selection moves to next: refused (nonzero) without the right or when the site
    // on screen may not be left; otherwise next's site is opened.
    int OnSelChanging(QTreeWidgetItem* next);
    void OnCurrentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // The help topic of a site's item, to the frame.
    void AskHelpTopic(int site);
    // After the tree took a press: the help its item asked for, unless the switch was refused.
    void OnPressTaken();

    CSubSystem* m_owner;
    const std::vector<AcNavItem>& m_items;
    unsigned m_textSection;
    QString m_widthKey;
    QRect m_background;
    CBgTree* m_tree = nullptr;
    int m_selecting = 0;
    // The site of the item a help press is on (-1 none) while the tree takes the press, and
    // whether a site switch it asked for was refused.
    int m_helpSite = -1;
    bool m_switchRefused = false;
};

class CAcLeftPaneCtrl : public CAcLeftPane {
    Q_OBJECT
public:
    explicit CAcLeftPaneCtrl(CSubSystem* owner);
};

class CAcLeftPaneQuery : public CAcLeftPane {
    Q_OBJECT
public:
    explicit CAcLeftPaneQuery(CSubSystem* owner);
};

#pragma once

// A floor map loaded for its points only: the list and video monitors draw no map, they look up
// the names and cameras of its doors and watch its controllers. Maps are read through MapStore and
// the map id is remembered for the next start, as the map window does.

#include "access/monitor/map/MapElement.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

class IMapQuestions;

// The owner of elements that are not drawn.
class DetachedMapOwner : public IMapOwner, public IMapSurface {
public:
    IMapSurface* GetWnd() override { return this; }
    bool GetCltPoint(int, QPoint&) override { return false; }
    void Invalidate(const QRect&) override {}
    QSize TextSize(const QString& text) const override;
};

class DetachedMap {
public:
    // Who picks the map for LoadMap(-1) and shows a failure (default: the dialogs).
    void SetQuestions(IMapQuestions* questions) { m_questions = questions; }

    // Loads a stored map (-1: the operator picks one). 1 loaded; 0 when nothing was picked or the
    // map does not exist (the map stays as it was, nothing is shown); a database error empties
    // the map after a message.
    int Load(int mapId);
    void Clear();

    int Id() const { return m_id; }
    const QString& Name() const { return m_name; }
    std::vector<CMapElement2*> Elements() const;
    // The door that shows a camera channel, or null.
    CMapElement2* CameraDoor(int channel) const;
    const std::map<int, CMapElement2*>& CameraDoors() const { return m_cameraDoors; }
    IMapOwner& Owner() { return m_owner; }
    // Elements made by a caller (an unsaved map).
    void SetElements(std::vector<std::unique_ptr<CMapElement2>> elements);

private:
    IMapQuestions& Questions() const;

    DetachedMapOwner m_owner;
    IMapQuestions* m_questions = nullptr;
    int m_id = -1;
    QString m_name;
    std::vector<std::unique_ptr<CMapElement2>> m_elements;
    std::map<int, CMapElement2*> m_cameraDoors;
};

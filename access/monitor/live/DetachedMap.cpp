/*
 * Loads a stored map into a list of monitored elements without a window and finds its doors by
 * camera channel. Load reads the map, builds an element for each usable point and passes them to
 * SetElements, which empties the old map before it takes them over. The camera index holds plain
 * pointers into the element list, so both are always emptied and filled together.
 */
#include "access/monitor/live/DetachedMap.h"

#include "access/monitor/map/MapPresenters.h"
#include "access/monitor/map/MapQuestions.h"
#include "access/monitor/map/MapStore.h"
#include "access/monitor/video/VideoManage.h"
#include "ui/FrameworkMessages.h"
#include "ui/UiServices.h"

#include <QFontMetrics>

namespace {

constexpr unsigned kTextLoadFailed = 52;
// Monitored elements start offline.
constexpr int kOffline = 0;

} // namespace

QSize DetachedMapOwner::TextSize(const QString& text) const
{
    return QFontMetrics(UiFont()).size(0, text);
}

IMapQuestions& DetachedMap::Questions() const
{
    return m_questions ? *m_questions : MapDialogQuestions();
}

int DetachedMap::Load(int mapId)
{
    // A choice closed without a map goes on with -1, which no map has.
    if (mapId == -1 && !Questions().ChooseMap(mapId))
        return 0;
    CVideoManage* video = GetVideoManage();
    MapContent content;
    const int result = MapStore().Load(mapId, video->GetChannelCount(),
                                       [video](int channel) { return video->GetChannelName(channel); }, content);
    if (result < 0) {
        Questions().Message(kTextLoadFailed, MapMessageText(MapFailure(kTextLoadFailed, result)), MB_ICONERROR);
        Clear();
        return result;
    }
    if (result == 0)
        return 0;
    std::vector<std::unique_ptr<CMapElement2>> elements;
    // A point that yields no element is left out and the rest of the map still loads.
    for (const MapStoredPoint& stored : content.points)
        if (std::unique_ptr<CMapElement2> element = MakeStoredElement(stored, &m_owner, kOffline))
            elements.push_back(std::move(element));
    // This has to come before the id and name are set, because SetElements calls Clear, which
    // resets both.
    SetElements(std::move(elements));
    m_id = content.mapId;
    m_name = content.name;
    WriteLastMapId(m_id);
    return 1;
}

void DetachedMap::Clear()
{
    // The index goes first, since its pointers would outlive the elements they point to.
    m_cameraDoors.clear();
    m_elements.clear();
    m_id = -1;
    m_name.clear();
}

std::vector<CMapElement2*> DetachedMap::Elements() const
{
    std::vector<CMapElement2*> elements;
    for (const auto& e : m_elements)
        elements.push_back(e.get());
    return elements;
}

CMapElement2* DetachedMap::CameraDoor(int channel) const
{
    const auto it = m_cameraDoors.find(channel);
    return it == m_cameraDoors.end() ? nullptr : it->second;
}

void DetachedMap::SetElements(std::vector<std::unique_ptr<CMapElement2>> elements)
{
    Clear();
    m_elements = std::move(elements);
    // If two doors name the same channel, the later one in the list is found.
    for (const auto& e : m_elements)
        if (e->Type() == kElemDoor && e->VideoId() != -1)
            m_cameraDoors[e->VideoId()] = e.get();
}

#pragma once

// What the map window's storage operations ask of the operator: message boxes, the map name, the
// map to open and the point editor. A window without an answerer shows its messages and asks
// nothing else; the map editor sets the dialogs' answerer, tests answer from a script.

#include <QString>

class CMapWnd;

// Texts of the floor-map operations: type 1 of this main id.
inline constexpr unsigned kMapTexts = 0xD000001Bu;

class IMapQuestions {
public:
    virtual ~IMapQuestions() = default;
    // A message box showing text (textId names it, mostly a text of kMapTexts) with a box type;
    // the answer (IDOK, IDCANCEL, IDYES, IDNO).
    virtual int Message(unsigned textId, const QString& text, unsigned boxType) = 0;
    // The map name dialog, starting with name; the name check leaves out excludedMapId (-1:
    // none). True with the typed name on OK.
    virtual bool AskMapName(QString& name, int excludedMapId) = 0;
    // The map choice: false when cancelled; on OK mapId is the chosen map's, or stays as given
    // when the choice was closed without one.
    virtual bool ChooseMap(int& mapId) = 0;
    // The point editor on the window; true when points were added or removed.
    virtual bool EditPoints(CMapWnd& window) = 0;
};

// Message boxes only: no name is typed, no map is chosen, no point is placed.
IMapQuestions& MapMessageBoxQuestions();
// The answerer of the dialogs themselves (the map name, the map choice and the point editor).
IMapQuestions& MapDialogQuestions();

#pragma once

// The pane settings (RecordPaneSpec) of the configuration panes that list named records under one root with Add, Delete
// and Download Setup (week and holiday schedules, anti-passback groups): texts at the usual places
// of their section S (root 1, new name 2), and the menu Select All, Invert Select, Add, the
// pane's further items, Delete, then Download Setup after a separator.

#include "access/personnel/frame/RecordPaneBase.h"

#include <vector>

inline record_frame::RecordPaneSpec ConfigPaneSpec(unsigned section, unsigned menuSection, unsigned helpTopic, int image,
                                                   unsigned logRemoved, const char* addCaption,
                                                   std::vector<record_frame::MenuEntry> further,
                                                   const char* deleteCaption, record_frame::DownloadSetupForm form)
{
    record_frame::RecordPaneSpec spec;
    spec.section = section;
    spec.menuSection = menuSection;
    spec.helpTopic = helpTopic;
    spec.rootText = {1, section, 1};
    spec.recordImage = image;
    spec.newRecordText = {1, section, 2};
    spec.logRemoved = logRemoved;
    spec.menu = {{32785, "Select All"}, {32786, "Invert Select"}, {0, ""}, {RecordPaneBase::kCmdAdd, addCaption}};
    spec.menu.insert(spec.menu.end(), further.begin(), further.end());
    spec.menu.insert(spec.menu.end(), {{RecordPaneBase::kCmdDelete, deleteCaption},
                                       {0, ""},
                                       {RecordPaneBase::kCmdDownloadSetup, "Download Setup"}});
    spec.hasDownloadSetup = true;
    spec.downloadForm = form;
    return spec;
}

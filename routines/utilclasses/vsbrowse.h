#pragma once
// A browse with a Copy button that inserts a copy of the current record, View and Copy buttons
// that are enabled only while the list has rows, and a double click or Enter on the list that
// presses the Select, View or Change button when that button is the window's default.
#include <cstdint>

#include "platform/abc/window/browse.h"

class VSBROWSECLASS : public abc::BrowseClass {
public:
    int32_t VIEWCONTROL = 0;  // the View button
    int32_t COPYCONTROL = 0;  // the Copy button

    bool HASRECORDS() const { return Records() > 0; }
    void UpdateWindow() override;
    abc::Level TakeEvent() override;
    void SetAlerts() override { BrowseClass::SetAlerts(); }
    // A double click or Enter on the list (the key code) given to the default button; 1 when
    // it was, 0 when the class library's handling is to follow.
    virtual int TAKEKEY(int key);
    // Inserts a copy of the current record through the update procedure; its response.
    int ASKCOPY();
};

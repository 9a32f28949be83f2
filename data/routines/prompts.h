#pragma once
// The two small prompts reports open on their own thread before they print. Both answer
// through GLOBALRESPONSE: 1 when closed with OK, 2 when cancelled (the caller then prints
// nothing).
//
// WIN_ASKFORDAY asks for a report's date range and leaves it in GLO.STARTDATE and GLO.ENDDATE;
// with GLO.SELECTSTRING "MonthandYear" it asks for one date (GLO.ENDDATE stays 0).
//
// WIN_ASKFORCOLUMNROW asks at which label (or check) position printing starts and how many
// copies of each label to print: GLO.ROW and GLO.NOCOPIES. GLO.TESTDATA names the kind of label
// (data::LabelKind), which proposes the copies from the report setup; copies above 255 are
// proposed and kept as 255.

void WIN_ASKFORDAY();
void WIN_ASKFORCOLUMNROW();

#pragma once

#include <memory>

#include "net/IdHTTP.h"
#include "rtl/UnicodeString.h"
#include "vcl/Button.h"
#include "vcl/Controls.h"
#include "vcl/Edit.h"
#include "vcl/Form.h"
#include "vcl/Memo.h"
#include "vcl/Panel.h"
#include "xmlnode/XMLDocument.h"

// The program's one window: a strip of three command buttons and the postal-code box above
// the result area. It owns the XML document and the HTTP client the commands share.
class TForm1 : public TForm {
public:
    // The controls are children of the window (Qt ownership); the two components are
    // destroyed with it, the XML document auto-saving what it holds.
    TPanel* Panel1 = nullptr;
    TButton* Button1 = nullptr;
    std::unique_ptr<TIdHTTP> IdHTTP1;
    std::unique_ptr<TXMLDocument> XMLDocument1;
    TMemo* Memo1 = nullptr;
    TButton* Button2 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button3 = nullptr;

    // The commands hand each other the two files. The response file keeps the bytes the
    // service sent: the send replaces it whole, and no document read from it is ever written
    // back over it (HeldDocument.h).

    // Prepare the request: the trimmed postal code into the request file, shown as XML.
    void Button1Click(TObject* Sender);
    // Defaults once shown: the memo's tab stops, the postal code and the two file names.
    void FormShow(TObject* Sender);
    // Send: the request file's bytes to the service, the reply's body to the response file,
    // which holds either the whole earlier reply or the whole new one.
    void Button2Click(TObject* Sender);
    // Show the result: one aligned line per member of the reply's record.
    void Button3Click(TObject* Sender);

    UnicodeString FSendXMLFileName;
    UnicodeString FGetXMLFileName;

    TForm1();

private:
    void CreateControls();
    void SetUpComponents();
};

extern TForm1* Form1;

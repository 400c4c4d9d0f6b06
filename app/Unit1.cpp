#include "app/Unit1.h"

#include <cstdint>
#include <vector>

#include "app/HeldDocument.h"
#include "app/MemberLine.h"
#include "bindings/PostXML.h"
#include "bindings/fetchAddressByPostcode.h"
#include "rtl/MemoryStream.h"
#include "rtl/Trim.h"
#include "vcl/LineTooLong.h"
#include "vcl/Screen.h"

TForm1* Form1 = nullptr;

namespace {

const TFont WindowFont{u"Tahoma", 11};
const TFont EditFont{u"ＭＳ ゴシック", 13};
const TFont MemoFont{u"ＭＳ ゴシック", 15};

}  // namespace

TForm1::TForm1()
{
    SetCaption(u"Kestavo専用 〒から住所検索\u3000XML-RPC");
    move(383, 186);
    SetClientSize(392, 313);
    SetPosition(poMainFormCenter);
    SetBorderIcons(biSystemMenu);
    SetColor(clBtnFace);
    SetOnShow(this, &TForm1::FormShow);
    CreateControls();
    // After the controls: an edit box made inside a window that has this font lays out its text
    // in it once before taking its own, loading a font that the first frame does not need.
    SetFont(WindowFont);
    SetUpComponents();
}

// In creation order, which is also the tab order: Button1, Button2, Edit1, Button3, Memo1.
void TForm1::CreateControls()
{
    Panel1 = new TPanel(this);
    Panel1->SetBounds(0, 0, 392, 41);
    Panel1->Align = alTop;
    Panel1->SetBevelOuter(bvNone);

    Button1 = new TButton(Panel1);
    Button1->SetBounds(9, 9, 120, 25);
    Button1->SetCaption(u"リクエスト用XML生成");
    Button1->SetOnClick(this, &TForm1::Button1Click);

    Button2 = new TButton(Panel1);
    Button2->SetBounds(131, 9, 75, 25);
    Button2->SetCaption(u"送信");
    Button2->SetOnClick(this, &TForm1::Button2Click);

    Edit1 = new TEdit(Panel1);
    Edit1->SetBounds(288, 11, 88, 21);
    Edit1->SetFont(EditFont);
    Edit1->SetNumbersOnly(true);
    Edit1->SetImeMode(imDisable);
    // Names for screen readers, in the window's language; nothing shows them.
    Edit1->setAccessibleName(QStringLiteral(u"郵便番号"));

    Button3 = new TButton(Panel1);
    Button3->SetBounds(208, 9, 75, 25);
    Button3->SetCaption(u"結果表示");
    Button3->SetOnClick(this, &TForm1::Button3Click);

    Memo1 = new TMemo(this);
    Memo1->SetBounds(0, 41, 392, 272);
    Memo1->Align = alClient;
    Memo1->SetFont(MemoFont);
    Memo1->Lines->Add(u"Memo1");
    Memo1->SetScrollBars(ssBoth);
    Memo1->SetWantTabs(true);
    Memo1->SetWordWrap(false);
    Memo1->setAccessibleName(QStringLiteral(u"結果"));
}

void TForm1::SetUpComponents()
{
    IdHTTP1 = std::make_unique<TIdHTTP>();
    IdHTTP1->AllowCookies = true;
    IdHTTP1->ProxyParams.BasicAuthentication = false;
    IdHTTP1->ProxyParams.ProxyPort = 0;
    IdHTTP1->Request.ContentLength = -1;
    IdHTTP1->Request.ContentRangeStart = -1;
    IdHTTP1->Request.ContentRangeEnd = -1;
    IdHTTP1->Request.ContentRangeInstanceLength = -1;
    IdHTTP1->Request.Accept = u"text/html, */*";
    IdHTTP1->Request.BasicAuthentication = false;
    IdHTTP1->Request.UserAgent = u"Mozilla/3.0 (compatible; Indy Library)";
    IdHTTP1->Request.Ranges.Units = u"bytes";
    IdHTTP1->HTTPOptions = hoForceEncodeParams;

    XMLDocument1 = std::make_unique<TXMLDocument>();
    XMLDocument1->Options = {doNodeAutoCreate, doAttrNull, doAutoPrefix, doNamespaceDecl, doAutoSave};
    XMLDocument1->DOMVendorDesc = u"MSXML";
}

void TForm1::Button1Click(TObject* /*Sender*/)
{
    Memo1->Clear();
    XMLDocument1->LoadFromFile(FSendXMLFileName);
    const fetchAddressByPostcode::IXMLValueTypePtr value
        = fetchAddressByPostcode::GetMethodCall(*XMLDocument1)->GetParams()->GetParam()->GetValue();
    value->SetString(Trim(Edit1->Text()));
    XMLDocument1->SaveToFile(FSendXMLFileName);
    Memo1->SetText(XMLDocument1->XML());
}

void TForm1::FormShow(TObject* /*Sender*/)
{
    const std::vector<std::uint32_t> tabStops{8};
    Memo1->Perform(EM_SETTABSTOPS, tabStops.size(), tabStops.data());
    Edit1->SetText(u"1010047");
    FSendXMLFileName = u"fetchAddressByPostcode.xml";
    FGetXMLFileName = u"PostXML.xml";
}

void TForm1::Button2Click(TObject* /*Sender*/)
{
    static constexpr const char16_t* LookupUrl = u"http://" LOOKUP_HOST u"/service/xmlrpc/";
    Memo1->Clear();
    TMemoryStream request;
    TMemoryStream response;
    // A request file that cannot be read goes to the error report, before any connection.
    request.LoadFromFile(FSendXMLFileName);
    const vcl::HourglassCursor hourglass;
    try {
        IdHTTP1->Post(LookupUrl, request, response);
        response.ReplaceFile(FGetXMLFileName);
        app::ReleaseForReply(*XMLDocument1, FGetXMLFileName);
        XMLDocument1->LoadFromFile(FGetXMLFileName);
        Memo1->SetText(XMLDocument1->XML());
    } catch (const vcl::ELineTooLong&) {
        // The reply is saved and loaded, but the memo cannot show it: the user is told why
        // rather than left with an empty memo.
        throw;
    } catch (...) {
        // Whatever went wrong with the exchange, the command ends without a word.
    }
}

void TForm1::Button3Click(TObject* /*Sender*/)
{
    Memo1->Clear();
    XMLDocument1->LoadFromFile(FGetXMLFileName);
    // The walk creates what a reply of another shape lacks; that stays in memory.
    const app::ReadOnlyWalk keepResponseFile(*XMLDocument1);
    const PostXML::IXMLStructTypePtr record = PostXML::GetMethodResponse(*XMLDocument1)
                                                  ->GetParams()
                                                  ->GetParam()
                                                  ->GetValue()
                                                  ->GetArray()
                                                  ->GetData()
                                                  ->GetValue()
                                                  ->GetStruct();
    const int count = record->Count();
    // Every line is made in this one, which the memo copies, from these, which every member reuses.
    UnicodeString line;
    UnicodeString name;
    UnicodeString text;
    for (int i = 0; i < count; ++i) {
        // A member that has its name and text is read in place; any other, and "yid", through
        // the views, which create what is missing and convert the int.
        if (!record->ReadMemberName(i, name) || name == u"yid" || !record->ReadMemberString(i, text)) {
            const PostXML::IXMLMemberTypePtr member = record->GetMember(i);
            name = member->GetName();
            const PostXML::IXMLValueTypePtr value = member->GetValue();
            text = name == u"yid" ? IntToStr(value->GetInt()) : value->GetString();
        }
        app::FormatMemberLine(line, name, text);
        Memo1->Lines->Add(line);
    }
}

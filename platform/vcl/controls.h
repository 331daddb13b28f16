// Controls, forms and the application object on Qt Widgets.
//
// Each control owns its widget and holds the values the program reads; Align
// and Anchors are laid out here so controls stand at their design positions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/classes.h"

class QWidget;
class QString;
class QObject;
class TWinControl;
class TForm;
class TMainMenu;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = int;

using TColor = std::uint32_t;  // 0x00BBGGRR like the component library
inline constexpr TColor clBlack = 0x000000, clWhite = 0xFFFFFF, clBlue = 0xFF0000, clRed = 0x0000FF,
                        clBtnFace = 0x80000000, clWindowText = 0x80000001, clWindow = 0x80000002;

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

// Shift-JIS names of the two fonts the windows use, spelled as bytes because
// files that include Qt compile their literals as UTF-8.
inline constexpr const char* kFontPGothic = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
inline constexpr const char* kFontGothic = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

struct TFont {
    std::string Name = kFontPGothic;
    int Height = -12;  // negative: character height in pixels
    int Charset = 128;  // SHIFTJIS_CHARSET
    int Style = 0;
    TColor Color = clWindowText;
};

// Runs an event handler; every exception of a handler ends there and is shown
// as the application's default handler shows it.
void Dispatch(const std::function<void()>& handler);

class TControl : public TComponent {
public:
    TControl(TComponent* AOwner, QWidget* widget, bool autoParent = true);
    ~TControl() override;

    QWidget* Widget() const;
    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* p);

    Prop<int> Left, Top, Width, Height;
    Prop<bool> Visible{true};
    Prop<bool> Enabled{true};
    Prop<TAlign> Align{alNone};
    Prop<TAnchors> Anchors{akLeft | akTop};
    StrProp Caption;
    Prop<std::string> Hint;

    void SetBounds(int l, int t, int w, int h);
    void SetFont(const TFont& f);
    const TFont& Font() const { return font_; }
    // The background; for edits, memos and grids the colour of their field.
    void SetColor(TColor c);
    void Show() { Visible = true; }
    void Hide() { Visible = false; }
    virtual void SetFocus();
    bool Focused() const;
    virtual int ClientWidth() const { return Width; }
    virtual int ClientHeight() const { return Height; }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TPopupMenu* PopupMenu = nullptr;

    // Operator input and program moves come through these.
    virtual void Click();
    void DblClick();

    // Called by the widget when Qt changed its geometry (window resize).
    void GeometryFromWidget(int l, int t, int w, int h);

protected:
    virtual void CaptionChanged(const std::string&) {}
    virtual void BoundsChanged();
    virtual void ApplyGeometry();
    void RecordAnchorGaps();
    friend class TWinControl;

    TWinControl* parent_ = nullptr;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    TFont font_;
    int rightGap_ = 0, bottomGap_ = 0;
    bool inGeometry_ = false;
};

class TWinControl : public TControl {
public:
    TWinControl(TComponent* AOwner, QWidget* widget, bool autoParent = true);
    ~TWinControl() override;
    // Where child widgets live (a form's client area below its menu).
    virtual QWidget* ClientWidget() const;
    void Realign();
    const std::vector<TControl*>& Controls() const { return controls_; }
    const std::vector<TControl*>& AlignOrder() const { return alignOrder_; }
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientSize(int w, int h);

    // Place among the parent's windowed controls in the keyboard order, from 0;
    // setting it moves the others as the component library does.
    Prop<int> TabOrder;
    // False: the control takes the focus by a click but the Tab key passes it by.
    Prop<bool> TabStop{true};
    // The windowed children in their keyboard order.
    std::vector<TWinControl*> TabList() const;
    // Gives the widgets the keyboard order of this control's tree, depth first.
    void ApplyTabOrder();
    // The first control of that order that can take the focus, or null.
    TWinControl* FirstTabStop() const;

protected:
    void BoundsChanged() override;
    virtual int ClientTop() const { return 0; }
    friend class TControl;
    std::vector<TControl*> controls_;
    std::vector<TControl*> alignOrder_;
};

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum TBorderStyle { bsSizeable, bsDialog, bsNone, bsSingle };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    QWidget* ClientWidget() const override;
    Prop<TWindowState> WindowState{wsNormal};
    Prop<TPosition> Position{poDesigned};
    Prop<TBorderStyle> BorderStyle{bsSizeable};
    Prop<bool> StayOnTop{false};
    Prop<int> ModalResult{mrNone};

    void SetMenu(TMainMenu* m);
    TMainMenu* Menu() const { return menu_; }

    void Show();
    void Close();
    int ShowModal();
    bool Showing() const;
    bool InModal() const { return inModal_; }

    TNotifyEvent OnCreate, OnShow, OnResize, OnActivate;
    TCloseEvent OnClose;

    // The close box (and Close()) come here.
    bool RequestClose();
    // Runs OnCreate as the component library does right after creation.
    void DoCreate();

    // Widget callbacks.
    void WidgetResized(int w, int h);
    void WidgetShown();
    void WidgetActivated();
    // Brings the window to the top and shows it normally (a later start asked).
    void ShowNormalOnTop();

protected:
    void ApplyGeometry() override;
    void BoundsChanged() override;
    void NotifyResize();
    int notifiedW_ = -1, notifiedH_ = -1;
    void CaptionChanged(const std::string& c) override;
    int ClientTop() const override;
    void PlaceOnFirstShow();

    TMainMenu* menu_ = nullptr;
    bool shownOnce_ = false;
    bool inModal_ = false;
    bool closedInModal_ = false;
    bool activated_ = false;
    struct FormImpl;
    std::unique_ptr<FormImpl> fimpl_;
};

// Message box flags and results of the component library.
inline constexpr int MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNO = 0x4, MB_ICONSTOP = 0x10,
                     MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

class TMenuItem;
class TOpenDialog;
class TPrintDialog;

// Every modal interaction of the program passes here: production shows Qt
// dialogs; tests install a responder that answers and records.
class TModalSeam {
public:
    virtual ~TModalSeam() = default;
    virtual int MessageBox(const std::string& text, const std::string& caption, int flags) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    virtual void ShowException(const std::string& message, const std::string& caption) = 0;
    // Runs a form modally until its ModalResult is set; returns it.
    virtual int ShowModal(TForm& form) = 0;
    // Opens a pop-up menu at a screen point; returns the chosen item or null.
    virtual TMenuItem* Popup(TPopupMenu& menu, int x, int y) = 0;
    // Open and save dialogs: true when a file was chosen.
    virtual bool ExecuteFileDialog(TOpenDialog& dialog) = 0;
    virtual bool ExecutePrintDialog(TPrintDialog& dialog) = 0;
};

TModalSeam& ModalSeam();
// Installs a seam (null restores the Qt one); the caller keeps ownership.
void SetModalSeam(TModalSeam* seam);

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    void Initialize();
    StrProp Title;
    std::string ExeName;  // the program file's full path; tests may point it elsewhere
    TForm* MainForm = nullptr;
    bool Terminated = false;

    template <class T>
    void CreateForm(T*& ref) {
        ref = nullptr;
        T* f = new T(this);
        ref = f;
        if (!MainForm) MainForm = f;
        f->DoCreate();
    }

    void Run();
    // Frees the forms while Qt still runs (before static destruction).
    void Shutdown();
    void Terminate();
    void ProcessMessages();
    // Handles the pending messages but drops the operator's clicks and keys
    // among them: given while the program did not listen, they were meant
    // for the window as it was then.
    void DiscardInput();
    // Processes events, waiting up to ms for one to come (no busy waiting).
    void WaitMessages(int ms);
    int MessageBox(const std::string& text, const std::string& caption, int flags);
    void ShowException(const Exception& e);
};

extern TApplication* Application;

struct TScreen {
    int Width() const;
    int Height() const;
};
extern TScreen* Screen;

void ShowMessage(const std::string& text);

// The Qt side of Shift-JIS text.
std::string ToSjis(const QString& s);
QString ToQ(const std::string& sjis);
class QLineEdit;
// Makes a Qt line edit hold what a single-line edit box of the code page
// holds: a pasted text keeps its first line, and a character Shift-JIS lacks
// becomes "?" as it is entered, so the field shows what is stored and sent.
void KeepAnsiLine(QLineEdit* edit);
// Runs a change of such an edit's text by the program, which the field takes
// as it is, line breaks included.
void SetTextAsProgram(QLineEdit* edit, const std::function<void()>& set);
class QFont;
// The Qt font of a window's font at a size in device pixels (screen or printer).
QFont QtFont(const TFont& f, int pixelSize);

/*
 * Builds the library's standard controls on Qt widgets. Each constructor creates the widget, and
 * bound properties carry assignments to it. Where the operator can change the content, a Qt signal
 * brings the change back: it is stored with Quiet and then reported through Click or OnChange.
 * Flags such as syncing_ and updating mark changes the program makes itself, so that these are not
 * taken for the operator's. The memo shows added lines late, in batches, so its selection methods
 * first bring the widget up to date; their positions count Shift-JIS bytes, not Qt characters.
 */
#include "vcl/stdctrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace {

// Paints the component library's panel: an outer and an inner bevel of one
// pixel each, and the caption centred.
class PanelWidget : public QWidget {
public:
    // Null until TPanel's constructor sets it; without it no bevel is drawn.
    TPanel* panel = nullptr;
    QString caption;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QRect r = rect();
        auto bevel = [&](TBevelCut cut) {
            if (cut == bvNone) return;
            QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
            // Cuts other than bvNone and bvLowered keep the light edge at the top and left, and so
            // look raised.
            if (cut == bvLowered) std::swap(light, dark);
            // Each ring shrinks r by a pixel on every side, so the inner bevel starts where the
            // outer one ended: with a BevelWidth of 2 and both bevels on, the outer takes pixels 0
            // and 1 and the inner 2 and 3. A width below 1 still draws one ring.
            for (int i = 0; i < (panel ? std::max(1, panel->BevelWidth()) : 1); ++i) {
                p.setPen(light);
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                // Drawn after the light lines, so the two corners they share, top right and bottom
                // left, come out dark.
                p.setPen(dark);
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomRight());
                r.adjust(1, 1, -1, -1);
            }
        };
        if (panel) {
            bevel(panel->BevelOuter());
            bevel(panel->BevelInner());
        }
        if (!caption.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            // Uses the full rectangle, not the shrunken r, so the caption does not shift with the
            // bevels.
            p.drawText(rect(), Qt::AlignCenter, caption);
        }
    }
};

// Paints the component library's group box: an etched frame whose top line
// runs through the middle of the caption, the caption 8 pixels in.
class GroupBoxWidget : public QWidget {
public:
    QString caption;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFontMetrics fm(font());
        // The frame starts half a text height down: with a font 12 pixels high its top line lies
        // at y = 6. The right and bottom edges give up a pixel because drawRect with a one-pixel
        // pen covers one pixel more than the rectangle's width and height.
        QRect r = rect().adjusted(0, fm.height() / 2, -1, -1);
        p.setPen(palette().color(QPalette::Light));
        // The light rectangle lies one pixel right of and below the dark one, which gives the
        // etched look. In a box 185 wide the light one spans x 1 to 184 and the dark one 0 to 183.
        p.drawRect(r.adjusted(1, 1, 0, 0));
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (caption.isEmpty()) return;
        QRect title(8, 0, fm.horizontalAdvance(caption) + 2, fm.height());
        // Wipes out the part of the frame line that runs behind the caption; must come after both
        // rectangles and before the text.
        p.fillRect(title, palette().color(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(title, Qt::AlignCenter, caption);
    }
};

// Hands key presses of a text field to the component library's OnKeyPress.
class KeyPressFilter : public QObject {
public:
    // Holds the address of the control's event, not a copy, so a handler assigned after
    // construction is still found. The parent widget owns the filter and deletes it.
    KeyPressFilter(QObject* parent, TControl* c, TKeyPressEvent* e) : QObject(parent), control(c), event(e) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !*event) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        char key = 0;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) key = 13;
        else if (k->key() == Qt::Key_Escape) key = 27;
        else if (k->key() == Qt::Key_Backspace) key = 8;
        else if (!k->text().isEmpty()) {
            // Only characters of one Shift-JIS byte fit the handler's char; one that takes two
            // bytes leaves key at 0 and goes to the field without the handler being asked.
            std::string s = ToSjis(k->text());
            if (s.size() == 1) key = s[0];
        }
        if (!key) return false;
        char original = key;
        Dispatch([&] { (*event)(control, key); });
        // A handler swallows the key by setting it to 0. With any other value the widget gets the
        // press as it came.
        return key == 0 && original != 0;
    }
    TControl* control;
    TKeyPressEvent* event;
};

}  // namespace

// ---------------------------------------------------------------- panel

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner, new PanelWidget) {
    static_cast<PanelWidget*>(Widget())->panel = this;
    // The widget reads the bevel properties while painting, so a change needs no more than a
    // repaint.
    auto repaint = [this](const TBevelCut&) { Widget()->update(); };
    BevelInner.Bind(repaint);
    BevelOuter.Bind(repaint);
    BevelWidth.Bind([this](const int&) { Widget()->update(); });
    SetBounds(0, 0, 185, 41);
}

void TPanel::CaptionChanged(const std::string& c) {
    static_cast<PanelWidget*>(Widget())->caption = ToQ(c);
    Widget()->update();
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, new GroupBoxWidget) { SetBounds(0, 0, 185, 105); }

void TGroupBox::CaptionChanged(const std::string& c) {
    static_cast<GroupBoxWidget*>(Widget())->caption = ToQ(c);
    Widget()->update();
}

// ---------------------------------------------------------------- buttons

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton) {
    // Enter presses the button that has the focus, as in the component library.
    static_cast<QPushButton*>(Widget())->setAutoDefault(true);
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, [this] { Click(); });
    SetBounds(0, 0, 75, 25);
}

void TButton::Click() {
    // Click can also be called from code, where Qt's own check for a disabled button does not
    // apply.
    if (!Enabled()) return;
    if (ModalResult != mrNone) {
        // Follows the owners, not the parents, up to the nearest form. The form's ModalResult is
        // set before the base Click, so code run from there already sees it and can still change
        // it.
        for (TComponent* o = Owner(); o; o = o->Owner())
            if (auto* f = dynamic_cast<TForm*>(o)) {
                f->ModalResult = ModalResult();
                break;
            }
    }
    TWinControl::Click();
}

void TButton::CaptionChanged(const std::string& c) { static_cast<QPushButton*>(Widget())->setText(ToQ(c)); }

TSpeedButton::TSpeedButton(TComponent* AOwner) : TButton(AOwner) {
    // Without focus of its own, the button leaves the focus in the field the operator was working
    // in.
    Widget()->setFocusPolicy(Qt::NoFocus);
    Flat.Bind([this](const bool& f) { static_cast<QPushButton*>(Widget())->setFlat(f); });
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox) {
    auto* box = static_cast<QCheckBox*>(Widget());
    Checked.Bind([box](const bool& c) { box->setChecked(c); });
    QObject::connect(box, &QCheckBox::toggled, [this](bool c) {
        // Qt emits toggled for setChecked as well as for the mouse. If Checked already has the
        // value, the change did not start at the widget and is not reported as a click.
        if (Checked() == c) return;
        Checked.Quiet(c);
        Click();
    });
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::CaptionChanged(const std::string& c) { static_cast<QCheckBox*>(Widget())->setText(ToQ(c)); }

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner, new QRadioButton) {
    auto* rb = static_cast<QRadioButton*>(Widget());
    Checked.Bind([this, rb](const bool& c) {
        rb->setChecked(c);
        // Qt unchecks the other radio buttons of the same parent widget by itself; this loop
        // brings their Checked properties in line. Quiet is used so that the siblings do not act
        // on the change in turn.
        if (c && Parent())
            for (TControl* s : Parent()->Controls())
                if (auto* other = dynamic_cast<TRadioButton*>(s); other && other != this) other->Checked.Quiet(false);
    });
    QObject::connect(rb, &QRadioButton::toggled, [this](bool c) {
        if (Checked() == c) return;
        Checked.Quiet(c);
        // One choice toggles two buttons, the one turned on and the one turned off; only the first
        // counts as a click.
        if (c) Click();
    });
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::CaptionChanged(const std::string& c) { static_cast<QRadioButton*>(Widget())->setText(ToQ(c)); }

// ---------------------------------------------------------------- label, edit

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel) {
    auto* l = static_cast<QLabel*>(Widget());
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    WordWrap.Bind([l](const bool& w) { l->setWordWrap(w); });
    SetBounds(0, 0, 32, 12);
}

void TLabel::CaptionChanged(const std::string& c) {
    auto* l = static_cast<QLabel*>(Widget());
    l->setText(ToQ(c));
    // A wrapped label keeps its given width. Otherwise the label takes the size of its text, line
    // breaks included, and an empty caption still leaves it one line high.
    if (AutoSize() && !WordWrap()) {
        QFontMetrics fm(l->font());
        QSize s = fm.size(0, l->text());
        Width = s.width();
        Height = std::max(s.height(), fm.height());
    }
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, new QLineEdit) {
    auto* e = static_cast<QLineEdit*>(Widget());
    KeepAnsiLine(e);
    Text.Bind([e](const std::string& t) {
        QString q = ToQ(t);
        // Setting equal text again would still move the cursor to the end and drop the undo
        // history.
        if (e->text() != q) SetTextAsProgram(e, [&] { e->setText(q); });
    });
    QObject::connect(e, &QLineEdit::textChanged, [this](const QString& q) {
        // Stored before OnChange runs, so the handler reads the new text.
        Text.Quiet(ToSjis(q));
        if (OnChange) Dispatch([this] { OnChange(this); });
    });
    // Zero or less means no limit. QLineEdit has no such setting, so a large length, 524272,
    // stands in for it.
    MaxLength.Bind([e](const int& m) { e->setMaxLength(m > 0 ? m : 32767 * 16); });
    e->installEventFilter(new KeyPressFilter(e, this, &OnKeyPress));
    SetBounds(0, 0, 121, 20);
}

// ---------------------------------------------------------------- combo box

void TComboItems::Changed() { combo_->SyncItems(); }

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner, new QComboBox) {
    auto* c = static_cast<QComboBox*>(Widget());
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // The text stays as typed: no completion from the list, and Enter does not
    // pick an item that matches without regard to case.
    c->setCompleter(nullptr);
    c->setDuplicatesEnabled(true);
    KeepAnsiLine(c->lineEdit());
    Text.Bind([c](const std::string& t) {
        QString q = ToQ(t);
        if (c->currentText() != q) SetTextAsProgram(c->lineEdit(), [&] { c->setEditText(q); });
    });
    ItemIndex.Bind([this, c](const int& i) {
        // Setting the index changes the edit text, which emits editTextChanged; syncing_ keeps
        // that from raising OnChange. The assignment to Text below then finds the item already
        // shown. With items A and B, an index of 1 gives the text B, and an index outside the list
        // gives an empty text.
        syncing_ = true;
        SetTextAsProgram(c->lineEdit(), [&] { c->setCurrentIndex(i); });
        syncing_ = false;
        Text = (i >= 0 && i < Items.Count()) ? Items[i] : std::string();
    });
    QObject::connect(c, &QComboBox::editTextChanged, [this](const QString& q) {
        Text.Quiet(ToSjis(q));
        if (!syncing_ && OnChange) Dispatch([this] { OnChange(this); });
    });
    // Qt emits activated for the operator's choice only, not for setCurrentIndex. The widget
    // already shows the item, so the properties are just brought up to date.
    QObject::connect(c, qOverload<int>(&QComboBox::activated), [this](int i) {
        ItemIndex.Quiet(i);
        if (i >= 0 && i < Items.Count()) Text.Quiet(Items[i]);
    });
    // The line edit gets its keys from the combo box by direct calls, past any
    // filter of its own, so the keys are taken where they arrive.
    c->installEventFilter(new KeyPressFilter(c, this, &OnKeyPress));
    SetBounds(0, 0, 145, 20);
}

// Runs after each change of the item list and refills the widget from scratch. Clearing also
// empties the edit line, so its text is saved first and put back at the end.
void TComboBox::SyncItems() {
    auto* c = static_cast<QComboBox*>(Widget());
    syncing_ = true;
    QString text = c->currentText();
    c->clear();
    for (const auto& s : Items.Items()) c->addItem(ToQ(s));
    SetTextAsProgram(c->lineEdit(), [&] {
        // Qt selects the first item added to an empty box. Deselecting it clears the edit line, so
        // this must come before the saved text is restored.
        c->setCurrentIndex(-1);
        c->setEditText(text);
    });
    syncing_ = false;
}

// ---------------------------------------------------------------- memo

namespace {

class MemoWidget : public QPlainTextEdit {
public:
    // A word of the edit control runs between blanks, tabs and line ends;
    // Qt's own word ends at punctuation such as ":" and ",".
    void SelectBlankDelimitedWord(const QPoint& at) {
        // Works within the line that was hit. In "12:30, abc" a double-click at position 4 runs
        // back to 0 and on to 6, selecting "12:30,". Only the ordinary blank and the tab end a
        // word.
        QTextCursor c = cursorForPosition(at);
        QString line = c.block().text();
        int pos = c.positionInBlock();
        auto blank = [](QChar ch) { return ch == ' ' || ch == '\t'; };
        int start = pos, end = pos;
        while (start > 0 && !blank(line[start - 1])) --start;
        while (end < line.size() && !blank(line[end])) ++end;
        // No word touches this point, as on an empty line or between two blanks; the selection
        // stays as Qt made it.
        if (start == end) return;
        QTextCursor sel(c.block());
        // Cursor positions count from the start of the document, start and end from the start of
        // the line, hence the block's position is added.
        sel.setPosition(c.block().position() + start);
        sel.setPosition(c.block().position() + end, QTextCursor::KeepAnchor);
        setTextCursor(sel);
    }

    // True while the memo itself writes to the widget, so that the textChanged handler does not
    // read the lines back as typed ones.
    bool updating = false;
    TMemo* memo = nullptr;

protected:
    // The handler runs after the widget has selected the double-clicked word.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QPlainTextEdit::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton) SelectBlankDelimitedWord(e->position().toPoint());
        if (memo && e->button() == Qt::LeftButton) {
            // Set before the handler runs: if that lets events through, for instance by opening a
            // dialog, the release can arrive before DblClick returns.
            afterDouble = true;
            memo->DblClick();
        }
    }
    // A click is a press and release inside the memo; the release that ends a
    // double-click is no second click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        QPlainTextEdit::mouseReleaseEvent(e);
        // Read and cleared ahead of the tests below, so a release outside the memo ends the
        // double-click too.
        bool second = afterDouble;
        afterDouble = false;
        // Qt sends the release to the widget that took the press, so only the release point needs
        // testing. The event's local position belongs to the viewport, so the global one is mapped
        // to the widget whose rect() is used.
        if (memo && !second && e->button() == Qt::LeftButton && rect().contains(mapFromGlobal(e->globalPosition().toPoint())))
            memo->Click();
    }

private:
    bool afterDouble = false;
};

}  // namespace

int TMemoLines::Add(const std::string& s) {
    // The list is complete at once, so Count and the returned index are right even though the
    // widget shows the line later. FlushPending relies on the line being here before it is queued.
    items_.push_back(s);
    memo_->AppendLine(s);
    return Count() - 1;
}

void TMemoLines::Clear() {
    items_.clear();
    memo_->Rebuild();
}

void TMemoLines::Changed() { memo_->Rebuild(); }

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner, new MemoWidget) {
    auto* m = static_cast<MemoWidget*>(Widget());
    m->memo = this;
    ScrollBars.Bind([m](const TScrollStyle& s) {
        // Bars are either always shown or always hidden; none appears on demand.
        m->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        m->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    });
    ReadOnly.Bind([m](const bool& r) { m->setReadOnly(r); });
    BorderStyle.Bind([m](const TBorderStyle& b) { m->setFrameShape(b == bsNone ? QFrame::NoFrame : QFrame::StyledPanel); });
    WordWrap.Bind([m](const bool& w) { m->setLineWrapMode(w ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); });
    QObject::connect(m, &QPlainTextEdit::textChanged, [this, m] {
        if (m->updating) return;
        // The operator typed: take the widget's lines as the memo's.
        std::vector<std::string> lines;
        for (QTextBlock b = m->document()->begin(); b.isValid(); b = b.next()) lines.push_back(ToSjis(b.text()));
        // An empty document still has one block. A lone empty line therefore counts as no lines,
        // while "a" followed by an empty line stays two.
        if (lines.size() == 1 && lines[0].empty()) lines.clear();
        Lines.Quiet(lines);
        if (OnChange) Dispatch([this] { OnChange(this); });
    });
    SetBounds(0, 0, 185, 89);
}

void TMemo::Rebuild() {
    auto* m = static_cast<MemoWidget*>(Widget());
    // Lines already holds the queued lines; left in the queue, they would be added a second time.
    // A timer still running then finds nothing to do.
    pending_.clear();
    m->updating = true;
    QString all;
    for (size_t i = 0; i < Lines.Items().size(); ++i) {
        if (i) all += '\n';
        all += ToQ(Lines.Items()[i]);
    }
    m->setPlainText(all);
    m->updating = false;
}

void TMemo::AppendLine(const std::string& s) {
    // Lines added in one go share a single timer and reach the widget in one update: a thousand
    // calls before control returns to the event loop make one append.
    pending_.push_back(s);
    if (flushQueued_) return;
    flushQueued_ = true;
    // With the widget as its context, the timer does not fire once the widget is gone.
    QTimer::singleShot(0, Widget(), [this] { FlushPending(); });
}

void TMemo::FlushPending() const {
    // Called by the timer and also directly by the selection methods, whose positions must count
    // lines not yet shown. After a direct call the old timer may still fire, and usually finds the
    // queue empty.
    flushQueued_ = false;
    if (pending_.empty()) return;
    auto* m = static_cast<MemoWidget*>(Widget());
    QString text;
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (i) text += '\n';
        text += ToQ(pending_[i]);
    }
    m->updating = true;
    // If every line is still pending, the text is set afresh. Otherwise the widget shows the
    // earlier ones: with 5 lines and 2 pending, those 2 are appended as one piece.
    if (static_cast<size_t>(Lines.Count()) == pending_.size()) m->setPlainText(text);
    else m->appendPlainText(text);
    m->updating = false;
    pending_.clear();
    // An added line comes into view, as the platform's memo scrolls to its
    // caret; the operator's selection stays where it was.
    m->verticalScrollBar()->setValue(m->verticalScrollBar()->maximum());
    // Shows the new lines from their first character.
    m->horizontalScrollBar()->setValue(0);
}

namespace {

// Shift-JIS length of a piece of the widget's text, line breaks as CR LF.
int VclLength(const QString& q) {
    int n = 0;
    for (QChar ch : q) {
        // A line break counts 2 in either form Qt gives it. A letter, a two-byte character and a
        // break make 1 + 2 + 2 = 5.
        if (ch == QChar::ParagraphSeparator || ch == '\n') n += 2;
        else n += static_cast<int>(ToSjis(QString(ch)).size());
    }
    return n;
}

// Widget position of a component-library position (clamped to the text).
int QtPosition(const QString& all, int vclPos) {
    int n = 0;
    for (int i = 0; i < all.size(); ++i) {
        // Stops at the first character that starts at or after vclPos, so a position inside a
        // two-byte character or between CR and LF moves to just after it. Zero or less gives 0.
        if (n >= vclPos) return i;
        QChar ch = all[i];
        n += (ch == '\n') ? 2 : static_cast<int>(ToSjis(QString(ch)).size());
    }
    return static_cast<int>(all.size());
}

}  // namespace

int TMemo::SelStart() const {
    FlushPending();
    auto* m = static_cast<MemoWidget*>(Widget());
    QTextCursor c = m->textCursor();
    // selectionStart is the lower end of the selection, whichever way it was dragged. toPlainText
    // has one character per line break, as cursor positions do, so the two can be used together.
    return VclLength(m->toPlainText().left(c.selectionStart()));
}

int TMemo::SelLength() const {
    FlushPending();
    auto* m = static_cast<MemoWidget*>(Widget());
    QTextCursor c = m->textCursor();
    QString all = m->toPlainText();
    return VclLength(all.mid(c.selectionStart(), c.selectionEnd() - c.selectionStart()));
}

void TMemo::SetSelStart(int pos) {
    FlushPending();
    auto* m = static_cast<MemoWidget*>(Widget());
    QTextCursor c = m->textCursor();
    // Moving without KeepAnchor drops the selection, so the start has to be set before the length.
    c.setPosition(QtPosition(m->toPlainText(), pos));
    m->setTextCursor(c);
}

void TMemo::SetSelLength(int len) {
    FlushPending();
    auto* m = static_cast<MemoWidget*>(Widget());
    QString all = m->toPlainText();
    QTextCursor c = m->textCursor();
    int start = c.selectionStart();
    // The length counts bytes from the start, so the start is converted, the length added and the
    // sum converted back. In "ab", break, "cde" a start at widget position 3 is 4; a length of 3
    // gives 7, which is widget position 6. A negative length selects nothing.
    int startVcl = VclLength(all.left(start));
    int end = QtPosition(all, startVcl + std::max(0, len));
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    m->setTextCursor(c);
}

std::string TMemo::SelText() const {
    FlushPending();
    auto* m = static_cast<MemoWidget*>(Widget());
    QString s = m->textCursor().selectedText();
    // Qt separates selected lines with a paragraph separator; as CR LF a break takes the two bytes
    // that SelLength counts for it.
    s.replace(QChar::ParagraphSeparator, "\r\n");
    return ToSjis(s);
}

// ---------------------------------------------------------------- progress bar

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner, new QProgressBar) {
    auto* p = static_cast<QProgressBar*>(Widget());
    p->setTextVisible(false);
    Min.Bind([p](const int& v) { p->setMinimum(v); });
    Max.Bind([p](const int& v) { p->setMaximum(v); });
    // QProgressBar ignores a value outside its range, so Min and Max have to be set before a
    // Position that needs them.
    Position.Bind([p](const int& v) { p->setValue(v); });
    p->setRange(0, 100);
    SetBounds(0, 0, 150, 17);
}

// ---------------------------------------------------------------- status bar

namespace {

class StatusWidget : public QWidget {
public:
    // One label per panel, in the same order as the status bar's panels_; Relayout pairs them by
    // index. The labels are children of this widget and are deleted with it.
    std::vector<QLabel*> labels;
};

}  // namespace

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner, new StatusWidget) {
    Height = 19;
    Align = alBottom;
}

TStatusBar::~TStatusBar() {
    for (auto* p : panels_) delete p;
}

// The status bar keeps ownership of the returned panel and deletes it in its destructor.
TStatusPanel* TStatusBar::AddPanel(int width) {
    auto* w = static_cast<StatusWidget*>(Widget());
    auto* panel = new TStatusPanel;
    auto* label = new QLabel(w);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Lets mouse events through to the bar itself.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a widget that is already visible stays hidden until shown.
    label->show();
    // The label must be in its list before Relayout runs with the new panel in panels_, since it
    // is looked up by the panel's index.
    w->labels.push_back(label);
    panel->Width.Quiet(width);
    panel->Text.Bind([label](const std::string& t) { label->setText(ToQ(t)); });
    panel->Width.Bind([this](const int&) { Relayout(); });
    panels_.push_back(panel);
    Relayout();
    return panel;
}

void TStatusBar::ApplyGeometry() {
    TWinControl::ApplyGeometry();
    // The last panel's width depends on the bar's, so the labels are placed again with each new
    // geometry.
    Relayout();
}

void TStatusBar::Relayout() {
    auto* w = static_cast<StatusWidget*>(Widget());
    int x = 0;
    for (size_t i = 0; i < panels_.size(); ++i) {
        // The last panel fills what is left, whatever its own Width. In a bar 300 wide, panels of
        // 100, 50 and 60 start at 0, 100 and 150, and the last takes 150. Each label is drawn 2
        // pixels narrower, which leaves the gap between panels.
        int width = (i + 1 == panels_.size()) ? std::max(0, Width - x) : panels_[i]->Width();
        w->labels[i]->setGeometry(x, 2, std::max(0, width - 2), std::max(0, Height - 2));
        x += width;
    }
}

// ---------------------------------------------------------------- splitter

namespace {

class SplitterWidget : public QWidget {
public:
    TSplitter* splitter = nullptr;
    // In screen coordinates: the splitter moves during the drag, so a position relative to it
    // would shift along with it.
    int lastY = 0;
    bool dragging = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
    void mousePressEvent(QMouseEvent* e) override {
        dragging = true;
        lastY = e->globalPosition().toPoint().y();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging) return;
        int y = e->globalPosition().toPoint().y();
        // Passes on only the movement since the last event; DragBy adds it to the height reached
        // so far.
        splitter->DragBy(y - lastY);
        lastY = y;
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging = false; }
};

}  // namespace

TSplitter::TSplitter(TComponent* AOwner) : TControl(AOwner, new SplitterWidget) {
    static_cast<SplitterWidget*>(Widget())->splitter = this;
    Widget()->setCursor(Qt::SplitVCursor);
    SetBounds(0, 0, 185, 3);
}

void TSplitter::DragBy(int dy) {
    if (!Parent() || dy == 0) return;
    // The control resized is the one aligned the same way just beyond the splitter.
    const auto& order = Parent()->AlignOrder();
    TControl* next = nullptr;
    // Keeps the last match before the splitter in the align order; hidden controls are passed
    // over.
    for (TControl* c : order) {
        if (c == this) break;
        if (c->Align() == Align() && c->Visible()) next = c;
    }
    if (!next) return;
    // A control aligned to the bottom lies below the splitter and shrinks when it is dragged down:
    // a height of 100 and a dy of 10 give 90. For other alignments they give 110.
    int h = next->Height - (Align() == alBottom ? dy : -dy);
    int room = Parent()->ClientHeight() - 30;
    // The height stops 30 pixels short of the parent's client height, so at 170 for a height of
    // 200. The inner max keeps the upper bound from falling below 0, since std::clamp needs its
    // bounds in order.
    next->Height = std::clamp(h, 0, std::max(0, room));
}

// Standard controls: panels, buttons, check and radio boxes, labels, edits,
// combo boxes, memos, group boxes, progress bars, status bars and splitters.
#pragma once

#include <string>
#include <vector>

#include "vcl/controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* AOwner);
    Prop<TBevelCut> BevelInner{bvNone};
    Prop<TBevelCut> BevelOuter{bvRaised};
    Prop<int> BevelWidth{1};

protected:
    void CaptionChanged(const std::string& c) override;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);

protected:
    void CaptionChanged(const std::string& c) override;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    Prop<int> ModalResult{mrNone};
    void Click() override;

protected:
    void CaptionChanged(const std::string& c) override;
};

// A button that takes no keyboard focus.
class TSpeedButton : public TButton {
public:
    explicit TSpeedButton(TComponent* AOwner);
    Prop<bool> Flat{false};
};

// Adds nothing to TButton but a distinct type: the constructors are inherited, and clicks and
// captions run through TButton's code.
class TBitBtn : public TButton {
public:
    using TButton::TButton;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    Prop<bool> Checked{false};

protected:
    void CaptionChanged(const std::string& c) override;
};

// Has no common base with TCheckBox below TWinControl, so code that handles both kinds of box must
// address each type's Checked separately.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    Prop<bool> Checked{false};

protected:
    void CaptionChanged(const std::string& c) override;
};

// Derives from TControl directly, not from TWinControl as TEdit or TButton do, so it can't be
// passed where a TWinControl is expected.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    Prop<bool> WordWrap{false};
    Prop<bool> AutoSize{true};

protected:
    void CaptionChanged(const std::string& c) override;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    StrProp Text;
    Prop<int> MaxLength{0};
    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress;
};

// Declared ahead because the two classes need each other: the list keeps a pointer to its combo
// box, while the combo box holds the list by value and needs its full definition.
class TComboBox;
class TComboItems : public TStrings {
public:
    // Only stores the pointer. It runs while the combo box is still being constructed, so it must
    // not call into the box here.
    explicit TComboItems(TComboBox* c) : combo_(c) {}

protected:
    void Changed() override;

private:
    // Not owned. The list is a member of the box it points to, so the pointer lasts as long as the
    // list does.
    TComboBox* combo_;
};

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    StrProp Text;
    TComboItems Items{this};
    // Starts at -1, which is no valid index, leaving 0 for the first item.
    Prop<int> ItemIndex{-1};
    TNotifyEvent OnChange;
    TKeyPressEvent OnKeyPress;
    void SyncItems();

private:
    bool syncing_ = false;
};

class TMemo;
// Overrides Add and Clear as well as Changed, so calls made through a TStrings reference also
// reach the memo's own versions.
class TMemoLines : public TStrings {
public:
    explicit TMemoLines(TMemo* m) : memo_(m) {}
    int Add(const std::string& s) override;
    void Clear() override;

protected:
    void Changed() override;

private:
    TMemo* memo_;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    // Constructed before the members declared below it, including pending_, so its constructor
    // must not touch them through the memo pointer.
    TMemoLines Lines{this};
    Prop<TScrollStyle> ScrollBars{ssNone};
    Prop<bool> ReadOnly{false};
    Prop<bool> WordWrap{true};
    Prop<TBorderStyle> BorderStyle{bsSingle};  // bsNone: no frame
    // Selection counted as the component library counts it: a line break is
    // the two characters CR LF.
    int SelStart() const;
    // In the lines "ab" and "cd", a selection from "b" through "c" has length 4: b, CR, LF, c.
    int SelLength() const;
    // The break counts here too: with lines "ab" and "cd", the second line starts at position 4,
    // not 3.
    void SetSelStart(int pos);
    void SetSelLength(int len);
    std::string SelText() const;
    TNotifyEvent OnChange;
    void Rebuild();
    void AppendLine(const std::string& s);

private:
    // Lines added since the widget was last brought up to date: a burst of
    // received lines reaches the widget in one go.
    void FlushPending() const;
    // Mutable, like flushQueued_, because FlushPending is const and has to change them; that lets
    // const readers such as SelText call it.
    mutable std::vector<std::string> pending_;
    mutable bool flushQueued_ = false;
};

class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TComponent* AOwner);
    Prop<int> Min{0};
    Prop<int> Max{100};
    // With the initial limits of 0 and 100 this reads as a percentage.
    Prop<int> Position{0};
};

// A plain object outside the component hierarchy, so no owner component can free it.
class TStatusPanel {
public:
    StrProp Text;
    Prop<int> Width{50};
};

class TStatusBar : public TWinControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;
    TStatusPanel* AddPanel(int width);
    // The cast turns a negative index into a huge one, so at() throws std::out_of_range for -1
    // just as for an index past the end.
    TStatusPanel* Panels(int i) const { return panels_.at(static_cast<size_t>(i)); }
    int PanelCount() const { return static_cast<int>(panels_.size()); }
    Prop<bool> SimplePanel{false};
    void Relayout();

protected:
    void ApplyGeometry() override;

private:
    // Raw pointers: destroying or clearing the vector doesn't free the panels themselves.
    std::vector<TStatusPanel*> panels_;
};

// Drags the boundary to the neighbouring control aligned the same way.
class TSplitter : public TControl {
public:
    explicit TSplitter(TComponent* AOwner);
    Prop<bool> ResizeStyleUpdate{true};
    void DragBy(int dy);
};

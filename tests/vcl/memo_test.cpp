#include <gtest/gtest.h>

#include "vcl/controls.h"
#include "vcl/stdctrls.h"

namespace {

// The memo's selection counts as the component library's does (a line break
// is CR LF), also for lines added a moment ago and not yet drawn.
TEST(Memo, SelectionCountsLineBreaksAsTwoCharacters) {
    Application->Initialize();
    TForm form(nullptr);
    auto* memo = new TMemo(&form);
    memo->Lines.Add("m:1,d:2");
    memo->Lines.Add("xy");
    memo->Lines.Add("\x82\xa0z");  // one double-byte character counts two
    memo->SetSelStart(4);
    memo->SetSelLength(200);
    EXPECT_EQ(memo->SelStart(), 4);
    EXPECT_EQ(memo->SelText(), "d:2\r\nxy\r\n\x82\xa0z");
    EXPECT_EQ(memo->SelLength(), 3 + 2 + 2 + 2 + 3);
    memo->SetSelLength(6);
    EXPECT_EQ(memo->SelText(), "d:2\r\nx");
    memo->Lines.Clear();
    memo->Lines.Add("after");
    Application->ProcessMessages();
    memo->SetSelStart(0);
    memo->SetSelLength(200);
    EXPECT_EQ(memo->SelText(), "after");
}

}  // namespace

// The game on the platform with no screen, started on a pinned clock, and a guess played as a
// player plays it.
#pragma once

#include "components/application.h"
#include "quillark/quillark.h"
#include "rng/rng.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>

// Seeds with 1700000000: the first round's answer is 21.
inline LocalTime PinnedClock() { return { 2023, 11, 14, 17, 13, 20 }; }

class HeadlessGame : public testing::Test {
protected:
    void SetUp() override
    {
        fake::Screen() = {};
        Application->Initialize();
        SetLocalTimeSource(PinnedClock);
        Application->CreateForm(Form1);
        Form1->Show();
    }
    void TearDown() override
    {
        Application->ReleaseForms();
        Form1 = nullptr;
        SetLocalTimeSource(nullptr);
    }

    // Selects the field's text, types over it and presses Enter.
    static void Guess(const std::string& text)
    {
        Form1->guess->SelectAll();
        fake::Type(*Form1->guess, text);
        fake::Key(KeyStroke::Enter);
    }
};

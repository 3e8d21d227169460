// Starts and ends the game's main window inside a test process, on a clock the test chooses.
#pragma once

#include "components/application.h"
#include "quillark/quillark.h"
#include "rng/rng.h"
#include "tests/support/window_driver.h"

// Creates Form1 reading the given clock, shows it and waits until it has the keyboard.
inline void StartGame(LocalTimeSource clock)
{
    driver::Initialize();
    SetLocalTimeSource(clock);
    Application->CreateForm(Form1);
    driver::ShowAndFocus(*Form1);
}

// Destroys Form1 and gives the generator the system clock back.
inline void EndGame()
{
    Application->ReleaseForms();
    Form1 = nullptr;
    SetLocalTimeSource(nullptr);
}

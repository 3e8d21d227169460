// The main window of the number-guessing game.
#include "quillark/quillark.h"

#include "components/convert.h"
#include "components/exceptions.h"
#include "components/resources.h"
#include "rng/rng.h"

#include <limits>

TForm1* Form1 = nullptr;

extern const char kTFORM1Definition[];
[[maybe_unused]] static const bool registered = RegisterResource("TFORM1", kTFORM1Definition);

TForm1::TForm1(TObject* Owner)
    : TForm(Owner)
{
}

void TForm1::BindMembers(TFormBinder& binder)
{
    binder.Control("Label1", Label1);
    binder.Control("tries", tries);
    binder.Control("guess", guess);
    binder.Control("Label2", Label2);
    binder.Control("Label3", Label3);
    binder.Control("BitBtn1", BitBtn1);
    binder.Control("PlayAgn", PlayAgn);
    binder.Control("BitBtn3", BitBtn3);
    binder.Control("circle", circle);
    binder.Control("comment", comment);
    binder.Control("facit", facit);
    binder.Control("Label4", Label4);
    binder.Handler("facitChange", this, &TForm1::facitChange);
    binder.Handler("BitBtn1Click", this, &TForm1::BitBtn1Click);
    binder.Handler("FormCreate", this, &TForm1::FormCreate);
    binder.Handler("PlayAgnClick", this, &TForm1::PlayAgnClick);
}

// Every change of the answer draws it again from 1 to 100. The new text is itself a change
// unless it equals the text just set; the nested run then seeds from the same second, draws
// the same number and ends the chain.
void TForm1::facitChange(TObject*)
{
    SeedFromClock();
    int answer = DrawBelow(100) + 1;
    facit->SetText(IntToStr(answer));
}

void TForm1::FormCreate(TObject*)
{
    guess->SetText("");
    SeedFromClock();
    facit->SetText(IntToStr(DrawBelow(101)));
}

void TForm1::PlayAgnClick(TObject*)
{
    circle->Brush->SetColor(clWhite);
    SetActiveControl(guess);
    // A click on Play again would leave the keyboard on that button; the next guess is
    // typed at once instead.
    guess->SetFocus();
    guess->SetText("");
    comment->SetCaption("");
    tries->SetText(IntToStr(0));
    SeedFromClock();
    // Equal to the current answer: SetText changes nothing, so facitChange does not run and
    // the round keeps its answer.
    facit->SetText(IntToStr(DrawBelow(101)));
}

void TForm1::BitBtn1Click(TObject*)
{
    // All three conversions come first, so a text that is no number changes nothing.
    int g = StrToInt(guess->Text());
    int s = StrToInt(facit->Text());
    int t = StrToInt(tries->Text());
    if (t == std::numeric_limits<int>::max())
        throw Exception("The number of tries cannot go above " + IntToStr(t)
            + "; press Play again to start a new round");
    tries->SetText(IntToStr(t + 1));
    if (g < s) {
        comment->SetCaption("Wrong, too small!");
        circle->Brush->SetColor(clRed);
    } else if (g > s) {
        comment->SetCaption("Wrong, too big!");
        circle->Brush->SetColor(clRed);
    } else {
        ShowVerdict(t + 1);
        circle->Brush->SetColor(clGreen);
    }
}

void ShowVerdict(int n)
{
    static const char* const byTries[] = {
        "Did you cheat huh?!?",
        "Bet you can't do it again!",
        "Beginners luck I guess...",
        "Four tries, that's great!",
        "You are pretty good at this!",
        "Come on, you should do it in at least four guesses!",
        "Average, I know you can do better!",
        "Please try again, I know you will improve soon!",
        "Hmmm... not so good... give it another try!",
    };
    static const struct {
        int from;
        const char* text;
    } thresholds[] = {
        { 10, "Uh oh... when ya gonna give it up?" },
        { 20, "Hahaha, you really suck at this!" },
        { 50, "Bite me you pathetic loser!!!!!" },
        { 75, "You still here? If so.. PLEASE go away!!!" },
        { 101, "You're a total nutcase, go buy a calculator!" },
        { 1000, "Please hold on while formatting C:" },
    };

    Form1->circle->Brush->SetColor(clGreen);
    if (n >= 1 && n <= 9)
        Form1->comment->SetCaption(byTries[n - 1]);
    // Counts of 0 or less (only reachable by editing the count) leave the comment alone.
    for (const auto& threshold : thresholds)
        if (n >= threshold.from)
            Form1->comment->SetCaption(threshold.text);
}

#include "CapturedOutput.h"
#include "DesktopTools.h"
#include "Menu/ConnectionMenu.h"
#include "TestProcess.h"
#include "WindowFrameTest.h"

#include <SFML/Window/Event.hpp>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// Pixel centres of the three boxes under the default view.
const sf::Vector2i pseudoBoxCenter(300, 115);
const sf::Vector2i ipBoxCenter(300, 215);
const sf::Vector2i portBoxCenter(300, 315);
// A pixel of the window outside every box and caption.
const sf::Vector2i emptyPixel(700, 500);

bool EndsWith(const std::string& text, char last)
{
    return !text.empty() && text.back() == last;
}

// The menu on an 800 by 600 window, as the owner of the window would run it.
class ConnectionMenuWindow : public WindowFrameTest
{
protected:
    ConnectionMenuWindow() : WindowFrameTest(800, 600) {}

    void SetUp() override
    {
        WindowFrameTest::SetUp();
        menu = std::make_unique<ConnectionMenu>();
        ASSERT_TRUE(DesktopTools::PointAt(handle, emptyPixel.x, emptyPixel.y));
    }

    // Runs menu frames, as the owner of the window would, until the condition
    // holds; X delivers events in order, so a condition on the last input sent
    // means every earlier input has been handled.
    template <typename Condition> bool RunUntil(Condition condition)
    {
        return WaitUntil(
            [&]
            {
                menu->HandleEvents(window);
                menu->Draw(window);
                return condition();
            },
            5000);
    }

    bool Click(const sf::Vector2i& pixel, int button = 1)
    {
        return DesktopTools::Click(handle, pixel.x, pixel.y, button);
    }

    // A click reads the pointer when the menu handles it, not when it was
    // made, so the menu must see a click before the pointer moves on: this
    // clicks, types a marker and waits until the marker lands in some box.
    bool ClickAndType(const sf::Vector2i& pixel, char marker, int button = 1)
    {
        return Click(pixel, button) && DesktopTools::Type(std::string(1, marker)) &&
               RunUntil(
                   [&]
                   {
                       return EndsWith(menu->GetPseudo(), marker) ||
                              EndsWith(menu->GetIP(), marker) || EndsWith(menu->GetPort(), marker);
                   });
    }

    std::unique_ptr<ConnectionMenu> menu;
};

TEST_F(ConnectionMenuWindow, AddressTypedIntoClickedBoxIsValidatedWithEnter)
{
    ASSERT_TRUE(Click(ipBoxCenter));
    ASSERT_TRUE(DesktopTools::Type("127.0.0.1"));
    ASSERT_TRUE(DesktopTools::Key("Return"));
    ASSERT_TRUE(RunUntil([&] { return menu->IsValidated() && EndsWith(menu->GetIP(), '\r'); }));

    EXPECT_EQ(menu->GetIP(), "127.0.0.1\r");
    EXPECT_EQ(menu->GetPseudo(), "");
    EXPECT_EQ(menu->GetPort(), "");

    // Validation is final, and the boxes stay editable after it.
    ASSERT_TRUE(Click(portBoxCenter));
    ASSERT_TRUE(DesktopTools::Type("15000"));
    ASSERT_TRUE(RunUntil([&] { return menu->GetPort() == "15000"; }));
    EXPECT_TRUE(menu->IsValidated());
    EXPECT_EQ(menu->GetIP(), "127.0.0.1\r");
}

TEST_F(ConnectionMenuWindow, TypingBeforeAnyClickIsDropped)
{
    ASSERT_TRUE(DesktopTools::Type("abc"));
    ASSERT_TRUE(Click(pseudoBoxCenter));
    ASSERT_TRUE(DesktopTools::Type("x"));
    ASSERT_TRUE(RunUntil([&] { return EndsWith(menu->GetPseudo(), 'x'); }));

    EXPECT_EQ(menu->GetPseudo(), "x");
    EXPECT_EQ(menu->GetIP(), "");
    EXPECT_EQ(menu->GetPort(), "");
}

TEST_F(ConnectionMenuWindow, ClickSelectsWhereThePointerIsWhenHandled)
{
    // The press happens over the pseudonym box, but by the time the menu
    // handles it the pointer rests on the port box.
    ASSERT_TRUE(Click(pseudoBoxCenter));
    ASSERT_TRUE(DesktopTools::PointAt(handle, portBoxCenter.x, portBoxCenter.y));
    ASSERT_TRUE(DesktopTools::Type("x"));
    ASSERT_TRUE(RunUntil(
        [&] { return EndsWith(menu->GetPort(), 'x') || EndsWith(menu->GetPseudo(), 'x'); }));

    EXPECT_EQ(menu->GetPort(), "x");
    EXPECT_EQ(menu->GetPseudo(), "");
}

TEST_F(ConnectionMenuWindow, BackspaceRemovesOneCharacterAndNothingFromAnEmptyBox)
{
    ASSERT_TRUE(Click(portBoxCenter));
    ASSERT_TRUE(DesktopTools::Key("BackSpace"));
    ASSERT_TRUE(DesktopTools::Type("15000"));
    ASSERT_TRUE(DesktopTools::Key("BackSpace"));
    ASSERT_TRUE(DesktopTools::Type("9"));
    ASSERT_TRUE(RunUntil([&] { return EndsWith(menu->GetPort(), '9'); }));

    EXPECT_EQ(menu->GetPort(), "15009");
}

TEST_F(ConnectionMenuWindow, CharactersBeyondAsciiAreNotEntered)
{
    // First make sure the X server really delivers such a character as text,
    // so that its absence below comes from the menu.
    ASSERT_TRUE(DesktopTools::Type("\xc3\xa9"));
    bool nonAsciiSeen = false;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            sf::Event event;
            while (window.pollEvent(event))
            {
                nonAsciiSeen |= event.type == sf::Event::TextEntered && event.text.unicode >= 128;
            }
            return nonAsciiSeen;
        },
        5000));

    ASSERT_TRUE(Click(pseudoBoxCenter));
    ASSERT_TRUE(DesktopTools::Type("a\xc3\xa9"
                                   "b\xe2\x82\xac"
                                   "c"));
    ASSERT_TRUE(RunUntil([&] { return EndsWith(menu->GetPseudo(), 'c'); }));

    EXPECT_EQ(menu->GetPseudo(), "abc");
}

class ConnectionMenuButton : public ConnectionMenuWindow, public testing::WithParamInterface<int>
{
};

TEST_P(ConnectionMenuButton, AnyButtonSelectsTheBoxUnderThePointer)
{
    ASSERT_TRUE(ClickAndType(pseudoBoxCenter, 'p', GetParam()));
    ASSERT_TRUE(ClickAndType(ipBoxCenter, 'i', GetParam()));

    EXPECT_EQ(menu->GetPseudo(), "p");
    EXPECT_EQ(menu->GetIP(), "i");
    EXPECT_EQ(menu->GetPort(), "");
}

INSTANTIATE_TEST_SUITE_P(LeftMiddleRight, ConnectionMenuButton, testing::Values(1, 2, 3));

enum class Box
{
    Pseudo,
    Ip,
    Port
};

struct MovedViewCase
{
    const char* name;
    sf::FloatRect visibleArea; // of the view, on an 800 by 600 window
    sf::Vector2i pseudoPixel;  // a pixel that shows the pseudonym box
    sf::Vector2i clickPixel;
    Box selectedAfterClick;
};

void PrintTo(const MovedViewCase& testCase, std::ostream* stream)
{
    *stream << testCase.name;
}

class ConnectionMenuMovedView : public ConnectionMenuWindow,
                                public testing::WithParamInterface<MovedViewCase>
{
};

// Each click pixel lies, in window pixels, somewhere other than where it lies
// in the world, so a test done in pixels would select the wrong box.
TEST_P(ConnectionMenuMovedView, ClicksAreTestedInWorldCoordinates)
{
    const MovedViewCase& testCase = GetParam();
    window.setView(sf::View(testCase.visibleArea));

    ASSERT_TRUE(ClickAndType(testCase.pseudoPixel, 'p'));
    ASSERT_EQ(menu->GetPseudo(), "p");
    ASSERT_TRUE(ClickAndType(testCase.clickPixel, 'v'));

    EXPECT_EQ(menu->GetPseudo(), testCase.selectedAfterClick == Box::Pseudo ? "pv" : "p");
    EXPECT_EQ(menu->GetIP(), testCase.selectedAfterClick == Box::Ip ? "v" : "");
    EXPECT_EQ(menu->GetPort(), testCase.selectedAfterClick == Box::Port ? "v" : "");
}

const sf::FloatRect scrolled(100.f, 100.f, 800.f, 600.f);
const sf::FloatRect zoomedOut(0.f, 0.f, 1600.f, 1200.f);

INSTANTIATE_TEST_SUITE_P(
    Views, ConnectionMenuMovedView,
    testing::Values(
        // (150, 110) is no box's pixel; it shows the world point (250, 210).
        MovedViewCase{"ScrolledOntoAddress", scrolled, {150, 10}, {150, 110}, Box::Ip},
        // (250, 110) is a pseudonym-box pixel showing (350, 210).
        MovedViewCase{"ScrolledPseudoPixelIsAddress", scrolled, {150, 10}, {250, 110}, Box::Ip},
        // The top-left corner belongs to the box.
        MovedViewCase{"ScrolledTopLeftCorner", scrolled, {150, 10}, {100, 100}, Box::Ip},
        // (300, 205) is an address-box pixel showing (400, 305), just past
        // the port box's right edge: no box, so the selection stays.
        MovedViewCase{"ScrolledPastRightEdge", scrolled, {150, 10}, {300, 205}, Box::Pseudo},
        // Zoomed out twice: (150, 155) shows (300, 310).
        MovedViewCase{"ZoomedOntoPort", zoomedOut, {150, 55}, {150, 155}, Box::Port},
        // (250, 215) is an address-box pixel showing (500, 430), outside.
        MovedViewCase{
            "ZoomedAddressPixelIsOutside", zoomedOut, {150, 55}, {250, 215}, Box::Pseudo}),
    [](const testing::TestParamInfo<MovedViewCase>& info) { return info.param.name; });

bool IsBlack(const sf::Color& c)
{
    return c.r == 0 && c.g == 0 && c.b == 0;
}
bool IsWhite(const sf::Color& c)
{
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// Counts the pixels of a window area that satisfy a test.
template <typename Test> int CountPixels(const sf::Image& image, const sf::IntRect& area, Test test)
{
    int count = 0;
    for (int y = area.top; y < area.top + area.height; ++y)
    {
        for (int x = area.left; x < area.left + area.width; ++x)
        {
            count += test(image.getPixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

TEST_F(ConnectionMenuWindow, DrawsCaptionsBoxesAndTypedTextOnBlack)
{
    ASSERT_TRUE(Click(pseudoBoxCenter));
    ASSERT_TRUE(DesktopTools::Type("WWW"));
    ASSERT_TRUE(RunUntil([&] { return menu->GetPseudo() == "WWW"; }));
    menu->Draw(window);

    sf::Image image;
    ASSERT_TRUE(DesktopTools::CaptureWindow(handle, image));
    ASSERT_EQ(image.getSize(), sf::Vector2u(800, 600));

    // Each box covers exactly 200 by 30 pixels from its top-left corner.
    for (int top : {100, 200, 300})
    {
        EXPECT_TRUE(IsWhite(image.getPixel(200, top))) << top;
        EXPECT_TRUE(IsWhite(image.getPixel(399, top + 29))) << top;
        EXPECT_TRUE(IsBlack(image.getPixel(199, top + 15))) << top;
        EXPECT_TRUE(IsBlack(image.getPixel(400, top + 15))) << top;
        EXPECT_TRUE(IsBlack(image.getPixel(300, top - 1))) << top;
        EXPECT_TRUE(IsBlack(image.getPixel(300, top + 30))) << top;
        // White captions to the left of each box.
        EXPECT_GT(CountPixels(image, {100, top, 90, 30}, IsWhite), 20) << top;
    }
    // Only the pseudonym box holds text, drawn in black.
    EXPECT_GT(CountPixels(image, {205, 100, 190, 30}, IsBlack), 50);
    EXPECT_EQ(CountPixels(image, {200, 200, 200, 30}, IsBlack), 0);
    EXPECT_EQ(CountPixels(image, {200, 300, 200, 30}, IsBlack), 0);
    // Everything else is background.
    EXPECT_EQ(CountPixels(image, {0, 0, 800, 95}, IsBlack), 800 * 95);
    EXPECT_EQ(CountPixels(image, {420, 95, 380, 360}, IsBlack), 380 * 360);
    // Under the boxes, the button that looks for games, outlined in white,
    // and no row before a search.
    EXPECT_GT(CountPixels(image, {99, 459, 382, 36}, IsWhite), 2 * 380);
    EXPECT_EQ(CountPixels(image, {0, 500, 800, 100}, IsBlack), 800 * 100);
}

TEST_F(ConnectionMenuWindow, MissingFontIsReportedAndTheMenuStaysUsable)
{
    CapturedOutput err(CapturedOutput::Stream::Error);
    menu = std::make_unique<ConnectionMenu>("/nonexistent/font.ttf");
    // The graphics library adds its own line before the menu's.
    const std::string errors = err.End();
    const std::string line = "Erreur de chargement de la police!\n";
    ASSERT_GE(errors.size(), line.size());
    EXPECT_EQ(errors.substr(errors.size() - line.size()), line);
    EXPECT_EQ(errors.find(line), errors.size() - line.size());

    ASSERT_TRUE(Click(pseudoBoxCenter));
    ASSERT_TRUE(DesktopTools::Type("WWW"));
    ASSERT_TRUE(DesktopTools::Key("Return"));
    ASSERT_TRUE(RunUntil([&] { return menu->IsValidated() && EndsWith(menu->GetPseudo(), '\r'); }));
    EXPECT_EQ(menu->GetPseudo(), "WWW\r");

    menu->Draw(window);
    sf::Image image;
    ASSERT_TRUE(DesktopTools::CaptureWindow(handle, image));
    // The boxes are drawn, but no glyph: a text without its font leaves at
    // most a 2 by 2 dot at its origin, where "WWW" alone covers over 50 pixels.
    const auto notWhite = [](const sf::Color& c) { return !IsWhite(c); };
    const auto notBlack = [](const sf::Color& c) { return !IsBlack(c); };
    EXPECT_LE(CountPixels(image, {200, 100, 200, 30}, notWhite), 4);
    for (int top : {100, 200, 300})
    {
        EXPECT_LE(CountPixels(image, {0, top - 20, 200, 70}, notBlack), 4) << top;
    }
}
} // namespace

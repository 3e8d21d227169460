"""The game's window as a screen reader finds it: the frame, every visible control with its role,
name, states, extents, relations and actions, the comment line showing nothing while empty, and
nothing of the hidden answer field."""

import subprocess

import pyatspi

from desktop import GameTest, LINE, PATIENCE, TITLE, states

ENABLED = {"enabled", "sensitive"}
SHOWN = {"visible", "showing"} | ENABLED

# role, name, place in the window (left, top), size or None where it follows the font, states,
# text, action key binding.
CONTROLS = [
    ("label", "Guess a number between 0 - 100", (64, 24), None, SHOWN,
     "Guess a number between 0 - 100", None),
    ("label", "Enter your value here", (80, 112), None, SHOWN, "Enter your value here", None),
    ("label", "Number of tries", (296, 112), None, SHOWN, "Number of tries", None),
    ("label", "by the Quillark team", (160, 56), None, SHOWN, "by the Quillark team", None),
    # Empty, the comment line shows nothing: a screen reader's review passes it by.
    (LINE, "", (16, 128), None, ENABLED, "", None),
    ("image", "White circle", (208, 88), (25, 25), SHOWN, None, None),
    ("entry", "Enter your value here", (80, 88), (65, 21),
     SHOWN | {"editable", "single line", "focusable", "focused"}, "", None),
    ("entry", "Number of tries", (296, 88), (65, 21),
     SHOWN | {"editable", "single line", "focusable"}, "0", None),
    ("push button", "OK", (64, 168), (73, 25), SHOWN | {"focusable", "is default"}, None,
     "<Alt>o"),
    ("push button", "Play again", (176, 168), (89, 25), SHOWN | {"focusable"}, None, "<Alt>p"),
    ("push button", "Close", (304, 168), (73, 25), SHOWN | {"focusable"}, None, "<Alt>c"),
]

# States only some controls may have; any not listed for a control must be absent.
SOMETIMES = {"visible", "showing", "editable", "single line", "focusable", "focused", "is default",
             "active"}


def window_geometry(window):
    out = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                         timeout=PATIENCE).stdout
    value = lambda key: int(next(l for l in out.splitlines() if key in l).split(":")[1])
    return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height"))


class TreeTest(GameTest):

    def test_the_window_is_a_frame_named_by_its_caption(self):
        game = self.start_game()
        app = game.application()
        self.assertEqual(app.name, "quillark")
        self.assertEqual(app.getRoleName(), "application")
        self.assertEqual([(w.getRoleName(), w.name) for w in app], [("frame", TITLE)])
        frame = app[0]
        extents = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        self.assertEqual((extents.x, extents.y, extents.width, extents.height),
                         window_geometry(game.window()))
        self.assertTrue({"active", "showing", "visible", "resizable"} <= states(frame))

    def test_every_visible_control_and_not_the_hidden_answer(self):
        game = self.start_game()
        frame = self.frame(game)
        origin = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        found = {(c.getRoleName(), c.name): c for c in frame}
        self.assertEqual(frame.childCount, len(CONTROLS), "children: %s" % sorted(found))
        for role, name, (left, top), size, expected, text, binding in CONTROLS:
            with self.subTest(role=role, name=name):
                self.assertIn((role, name), found)
                control = found[(role, name)]
                self.assertEqual(control.parent, frame)
                component = control.queryComponent()
                inside = component.getExtents(pyatspi.WINDOW_COORDS)
                on_screen = component.getExtents(pyatspi.DESKTOP_COORDS)
                self.assertEqual((inside.x, inside.y), (left, top))
                self.assertEqual((on_screen.x, on_screen.y), (origin.x + left, origin.y + top))
                if size:
                    self.assertEqual((inside.width, inside.height), size)
                else:
                    self.assertGreater(inside.width, 0)
                    self.assertGreater(inside.height, 0)
                have = states(control)
                self.assertTrue(expected <= have, "states %s" % sorted(have))
                self.assertFalse((SOMETIMES - expected) & have, "states %s" % sorted(have))
                if text is None:
                    self.assertRaises(NotImplementedError, control.queryText)
                else:
                    self.assertEqual(control.queryText().getText(0, -1), text)
                if binding is None:
                    self.assertRaises(NotImplementedError, control.queryAction)
                else:
                    action = control.queryAction()
                    self.assertEqual([(action.getName(i), action.getKeyBinding(i))
                                      for i in range(action.nActions)], [("click", binding)])

    def test_fields_are_named_by_the_labels_under_them(self):
        game = self.start_game()
        frame = self.frame(game)
        for caption in ("Enter your value here", "Number of tries"):
            with self.subTest(caption=caption):
                field = self.control(frame, "entry", caption)
                label = self.control(frame, "label", caption)
                relations = {r.getRelationType(): r.getTarget(0) for r in field.getRelationSet()}
                self.assertEqual(relations.get(pyatspi.RELATION_LABELLED_BY), label)
                relations = {r.getRelationType(): r.getTarget(0) for r in label.getRelationSet()}
                self.assertEqual(relations.get(pyatspi.RELATION_LABEL_FOR), field)
        heading = self.control(frame, "label", "Guess a number between 0 - 100")
        self.assertEqual(list(heading.getRelationSet()), [])

    def test_the_circle_is_a_graphic_of_the_circles_size(self):
        game = self.start_game()
        circle = self.control(self.frame(game), "image", "White circle")
        image = circle.queryImage()
        self.assertEqual(image.imageDescription, "White circle")
        self.assertEqual(image.getImageSize(), (25, 25))

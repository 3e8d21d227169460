"""The game and a bus launcher that reuses its socket, in the order such a launcher restarts: the
old bus ends first, the game loses it and finds no bus for a while, and only then does the new
bus listen at the same address and the launcher name it on the root window again. The property
is left in place (a launcher that was killed), or removed by the ending launcher after its bus
ended or before, and set again. The game must join the new bus, though its address is the one
it may have tried when it lost the old one."""

import os
import time

import test_between_buses
from desktop import PATIENCE, GameTest, key, scratch_folder, wait_for
from test_between_buses import Bus, root_bus


class ReusedSocketTest(GameTest):

    bus_at_start = False
    start_on = test_between_buses.SameAddressTest.start_on

    def test_the_game_joins_a_bus_that_comes_back_at_its_address_after_a_gap(self):
        rows = (("the address left on the root window", None),
                ("the address removed after the bus ended", "after"),
                ("the address removed before the bus ended", "before"))
        for what, removed in rows:
            with self.subTest(what):
                path = os.path.join(scratch_folder(self), "bus")
                old = Bus(self, path)
                game = self.start_on(old, named=False)
                if removed == "before":
                    root_bus(None)
                old.kill()
                if removed == "after":
                    root_bus(None)
                time.sleep(1)  # the loss is seen, and no bus answers at the address
                new = Bus(self, path)
                root_bus(new.address)
                seen = wait_for(lambda: new.look(game.pid), "the game on the next bus")
                names = [(role, name) for role, name, states in seen["children"]]
                self.assertIn(("push button", "OK"), names)
                key("alt+c")
                self.assertEqual(game.process.wait(timeout=PATIENCE), 0)

"""Tests of layout_check.py: the circles it must find between folders, and the arrows it must
let pass."""

import unittest

import layout_check


def targets(*arrows, folders):
    """A target-links table: `folders` maps each target to its folder; `arrows` are
    (target, linked target) pairs."""
    table = {name: {"folder": folder, "links": []} for name, folder in folders.items()}
    for source, target in arrows:
        table[source]["links"].append(target)
    return table


# The layout before the drawing library left docs/: the web build's stacksort_pictures
# (stacksort/) linked sort_steps (docs/draw), which links stack_speicher (stacksort/).
BEFORE = targets(("stacksort_pictures", "sort_steps"), ("sort_steps", "stack_speicher"),
                 ("stacksort", "stack_speicher"), ("draw_stacksort", "sort_steps"),
                 folders={"stacksort_pictures": "stacksort", "stacksort": "stacksort",
                          "stack_speicher": "stacksort", "sort_steps": "docs/draw",
                          "draw_stacksort": "docs"})

AFTER = targets(("stacksort_pictures", "sort_steps"), ("sort_steps", "stack_speicher"),
                ("stacksort_pictures", "stack_sort"), ("stack_sort", "stack_speicher"),
                ("draw_stacksort", "sort_steps"), ("web_single_file", "web_programs"),
                ("web_programs", "stacksort_pictures"), ("stacksort", "project_options"),
                ("programs", "stacksort"),
                folders={"stacksort_pictures": "pictures", "sort_steps": "pictures",
                         "stack_speicher": "stacksort", "stack_sort": "stacksort",
                         "stacksort": "stacksort", "draw_stacksort": "docs",
                         "web_single_file": "web", "web_programs": "",
                         "project_options": "", "programs": ""})


class LayoutCheck(unittest.TestCase):
    def test_the_old_layout_is_a_circle_named_with_its_target_arrows(self):
        lines, holds = layout_check.report(BEFORE)
        self.assertFalse(holds)
        self.assertEqual(lines, ["folder circle: docs/ -> stacksort/ -> docs/",
                                 "  docs/ -> stacksort/: sort_steps -> stack_speicher",
                                 "  stacksort/ -> docs/: stacksort_pictures -> sort_steps"])

    def test_arrows_one_way_hold_and_the_root_takes_no_part(self):
        lines, holds = layout_check.report(AFTER)
        self.assertTrue(holds, lines)
        self.assertEqual(lines, ["docs/ -> pictures/ (draw_stacksort -> sort_steps)",
                                 "pictures/ -> stacksort/ (sort_steps -> stack_speicher)"])

    def test_circles_through_several_folders_and_each_group_once(self):
        cases = [
            ("three folders", [("a", "b"), ("b", "c"), ("c", "a")], [["a", "b", "c", "a"]]),
            ("the shortest way back", [("a", "b"), ("b", "a"), ("b", "c"), ("c", "a")],
             [["a", "b", "a"]]),
            ("two apart", [("a", "b"), ("b", "a"), ("b", "c"), ("c", "d"), ("d", "c")],
             [["a", "b", "a"], ["c", "d", "c"]]),
            ("a chain and a fork", [("a", "b"), ("b", "c"), ("a", "c")], []),
        ]
        for what, arrows, expected in cases:
            with self.subTest(what):
                self.assertEqual(layout_check.circles(dict.fromkeys(arrows, "")), expected)

    def test_arrows_within_a_folder_and_to_unknown_targets_are_no_folder_arrows(self):
        table = targets(("one", "two"), ("two", "one"), ("two", "GTest::gtest"),
                        folders={"one": "dlistmenu", "two": "dlistmenu/tests"})
        self.assertEqual(layout_check.folder_arrows(table), {})
        self.assertTrue(layout_check.report(table)[1])


if __name__ == "__main__":
    unittest.main()

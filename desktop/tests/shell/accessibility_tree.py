#!/usr/bin/python3
"""Reads the running program's accessibility tree through AT-SPI, as a screen reader does, for
accessibility_test.sh (run with Debian's python3, which has gi). Every check waits for the state it
reads: the tree is read again until it holds or its time is up. Prints one "ok:" line per check and
exits with 1 at the first that fails.

  accessibility_tree.py DATA_HOME
      DATA_HOME is the program's data folder: the open graph's names are read from its library.

1. The 2D graph, a group named as the page names it, holds one button per node and link, named
   "label, type" and "source type target" from the stored graph; a node's button, pressed, selects
   the node (its preview shows "Edit details").
2. For each form dialog (graph details from the header's title button; the node's details from a
   node's row in the sidebar and the preview's "Edit details"): opened by a press, its field of the
   graph's title or the node's name focused and typed into from the keyboard, the tree shows the
   dialog alone: no button outside it is showing. Then every button that was showing before it
   opened is pressed through the Action interface: the dialog stays, with what was typed, and
   "Save changes" stores it.
"""
import glob
import json
import os
import subprocess
import sys
import time
from collections import Counter

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

GRAPH_NAME = 'Interactive two-dimensional relationship graph'
BUTTONS = {Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON}
data_home = sys.argv[1]


def fail(message):
    print(f'FAIL: {message}')
    sys.exit(1)


def stored_graph():
    """The open graph as the library holds it (its current revision)."""
    files = glob.glob(os.path.join(data_home, '*', 'prototype', 'projects', '*', 'current.json'))
    if len(files) != 1:
        return None
    try:
        with open(files[0], encoding='utf-8') as file:
            record = json.load(file)
    except (OSError, ValueError):
        return None
    return record.get('graph', record)


def wait_for(seconds, check):
    """The first true answer of `check`, read again every 0.2 s; None once `seconds` passed."""
    end = time.monotonic() + seconds
    while True:
        answer = check()
        if answer or time.monotonic() > end:
            return answer or None
        time.sleep(0.2)


def children(node):
    try:
        count = node.get_child_count()
    except GLib.Error:
        return []
    found = []
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except GLib.Error:
            continue
        if child is not None:
            found.append(child)
    return found


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def role(node):
    try:
        return node.get_role()
    except GLib.Error:
        return None


def name(node):
    try:
        return (node.get_name() or '').strip()
    except GLib.Error:
        return None


def has(node, state):
    try:
        return node.get_state_set().contains(state)
    except GLib.Error:
        return False


def text(node):
    try:
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except GLib.Error:
        return None


def press(node):
    try:
        return node.do_action(0)
    except GLib.Error:
        return False


def document():
    """The web page of the program's window, read anew."""
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    for application in children(desktop):
        for node in walk(application):
            if role(node) == Atspi.Role.DOCUMENT_WEB:
                return node
    return None


def showing_buttons(root, outside=None):
    """The buttons under `root` that are showing (those within `outside` left out)."""
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        if outside is not None and node == outside:
            continue
        if role(node) in BUTTONS and has(node, Atspi.StateType.SHOWING):
            found.append(node)
        stack.extend(children(node))
    return found


def find(root, check):
    return next((node for node in walk(root) if check(node)), None)


def graph_names(graph):
    """The names the page gives the graph's node and link buttons."""
    node_types = {entry['id']: entry.get('label', '') for entry in graph['nodeTypes']}
    edge_types = {entry['id']: entry.get('label', '') for entry in graph['edgeTypes']}
    labels = {node['id']: node.get('label', '') for node in graph['nodes']}
    names = Counter(f"{node.get('label', '')}, {node_types.get(node['typeId'], '')}" for node in graph['nodes'])
    names.update(
        ' '.join([labels.get(edge['sourceId'], ''), edge_types.get(edge['typeId'], ''), labels.get(edge['targetId'], '')])
        for edge in graph['edges'])
    return Counter({key.strip(): count for key, count in names.items()})


graph = wait_for(30, stored_graph)
if graph is None:
    fail('the library holds no open graph')

# 1. The graph's buttons.
expected = graph_names(graph)
picture = None
seen = Counter()


def graph_shown():
    """Whether the page shows the graph's buttons; the page is looked up again until then (the
    document first shown may be replaced as the studio loads)."""
    global page, picture, seen
    page = document()
    picture = page and find(page, lambda node: name(node) == GRAPH_NAME and has(node, Atspi.StateType.SHOWING))
    seen = Counter(name(node) for node in showing_buttons(picture)) if picture else Counter()
    return seen == expected


problems = []
page = None
if not wait_for(60, graph_shown):
    if page is None:
        fail('the program\'s web page is not in the accessibility tree')
    problems.append(f'the 2D graph ({role(picture).value_nick if picture else "not found"}) holds '
                    f'{sum(seen.values())} named buttons, not the {sum(expected.values())} of its nodes and links; '
                    f'missing: {sorted((expected - seen).elements())[:4]}')
else:
    print(f'ok: the 2D graph, a {role(picture).value_nick} named "{GRAPH_NAME}", holds a button for each of its '
          f'{len(graph["nodes"])} nodes and {len(graph["edges"])} links, named as the page names them')


# 2. Form dialogs.
def fresh():
    """Forgets what was read of the page, so that the next reads ask the program."""
    page.clear_cache()
    return True


def open_dialog():
    fresh()
    return find(page, lambda node: role(node) == Atspi.Role.DIALOG and has(node, Atspi.StateType.SHOWING))


def button(root, wanted, outside=None):
    fresh()
    return next((node for node in showing_buttons(root, outside) if wanted(name(node))), None)


def open_graph_details():
    title = button(page, lambda text: text == graph['graph']['title'])
    return title and press(title)


def open_node_details():
    node = graph['nodes'][0]
    node_type = next(entry['label'] for entry in graph['nodeTypes'] if entry['id'] == node['typeId'])
    # The sidebar's row, which may lie scrolled out of sight.
    fresh()
    row = find(page, lambda item: role(item) in BUTTONS and name(item) == f"{node['label']} {node_type}")
    if not (row and press(row)):
        return False
    edit = wait_for(10, lambda: button(page, lambda text: text.startswith('Edit details')))
    return edit and press(edit)


def field_reading(dialog, value):
    """The dialog's text field that reads `value`."""
    fresh()
    return find(dialog, lambda node: role(node) == Atspi.Role.ENTRY and text(node) == value)


def typed_into(dialog, field, suffix):
    """Types `suffix` at the end of `field` from the keyboard; answers the field's text after it."""
    if not has(field, Atspi.StateType.FOCUSED):
        Atspi.Component.grab_focus(field)
    if not wait_for(10, lambda: fresh() and has(field, Atspi.StateType.FOCUSED)):
        fail('the form\'s field took no focus')
    before = text(field)
    subprocess.run(['xdotool', 'key', 'End'], check=True)
    subprocess.run(['xdotool', 'type', '--delay', '40', suffix], check=True)
    if not wait_for(10, lambda: fresh() and text(field) == before + suffix):
        fail(f'typing into the form gave "{text(field)}"')
    return before + suffix


# A node's button pressed as a screen reader presses it selects the node: the preview shows it.
pressed = graph['nodes'][1]
pressed_name = f"{pressed.get('label', '')}, " + next(entry.get('label', '') for entry in graph['nodeTypes']
                                                      if entry['id'] == pressed['typeId'])
target = button(picture, lambda text: text == pressed_name.strip())
if target is None or not press(target):
    fail('; '.join([*problems, f'the 2D graph has no button "{pressed_name}" to press']))
if not wait_for(10, lambda: button(page, lambda text: text.startswith('Edit details'))):
    problems.append(f'pressing the node button "{pressed_name}" through AT-SPI showed no preview of the node')
else:
    print(f'ok: pressing the node button "{pressed_name}" through AT-SPI selected it')

# Each form: how it opens, and the stored text that its field shows.
cases = [
    ('graph details', open_graph_details, lambda stored: stored['graph']['title']),
    ('the node\'s details', open_node_details, lambda stored: stored['nodes'][0]['label']),
]
for title, opener, saved in cases:
    fresh()
    beneath = showing_buttons(page)
    if not opener():
        fail(f'{title}: no button opened the form')
    dialog = wait_for(10, open_dialog)
    if dialog is None:
        fail(f'{title}: no dialog showed in the tree')
    field = wait_for(10, lambda: field_reading(dialog, saved(graph)))
    if field is None:
        fail(f'{title}: the dialog shows no text field reading "{saved(graph)}"')
    value = typed_into(dialog, field, ' (draft)')

    fresh()
    reachable = [name(node) for node in showing_buttons(page, outside=dialog)]
    if reachable:
        problems.append(f'{title}: {len(reachable)} buttons of the page beneath the dialog are in the tree '
                        f'({", ".join(reachable[:5])}, …)')
    else:
        print(f'ok: {title}: the tree presents the dialog alone ({len(beneath)} buttons showing before it opened)')

    for node in beneath:
        press(node)
    fresh()
    now = open_dialog()
    if now != dialog or text(field) != value:
        problems.append(f'{title}: pressing the {len(beneath)} buttons beneath the dialog reached the page: the form '
                        f'{"is gone" if now is None else "was replaced" if now != dialog else "lost its text"} '
                        f'(its field reads "{text(field)}", typed "{value}")')
    else:
        print(f'ok: {title}: pressing each of the {len(beneath)} buttons beneath it through AT-SPI left the form '
              f'with what was typed')
    if problems:
        fail('; '.join(problems))

    save = button(dialog, lambda text: text == 'Save changes')
    if not (save and press(save)):
        fail(f'{title}: the form has no "Save changes"')
    if not wait_for(20, lambda: (stored := stored_graph()) and saved(stored) == value):
        fail(f'{title}: "Save changes" did not store "{value}"')
    if not wait_for(10, lambda: open_dialog() is None):
        fail(f'{title}: the dialog stayed open after "Save changes"')
    print(f'ok: {title}: "Save changes" stored "{value}"')

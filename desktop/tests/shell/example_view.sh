# Sourced by the desktop tests that look at the built-in example in a 1440 x 900 window at 80,50
# (a 1600 x 1000 screen), after xvfb_session.sh: the event diamonds' colour, the canvas below the
# menu bar, the top bar and the canvas toolbar, and whether the example is drawn there.
event_colour='#efa560'
canvas=(390 235 1120 700)

# "count minx miny maxx maxy" of the event colour in a rectangle of screenshot NAME, or "0".
events() { "$(dirname "${BASH_SOURCE[0]}")/colour_box.py" "$work/$1.png" "$event_colour" "${@:2}"; }
drawn() { shot now && read -r count _ <<<"$(events now "${canvas[@]}")" && ((count > 2000)); }

// The demo's script: a short story of the plugin at work, checked as it goes.
#include "sim/demo.h"

namespace mendwell::sim {

// Returns one raw string literal, so the view stays valid for the whole run and the backslashes in
// the config line reach the script as written. The steps share one world and build on each other:
// a chat command acts on whatever was aimed at last, and later checks count on the box's state
// left by earlier ones. Tick counts follow the items' time values: with the requests out after one
// tick, the pick (time=2) still reads 20 after the next and 100 after the second, the hatchet
// (time=3) 100 after the third. Column 63 is the closing brace after the trailing comma, so
// rewording that config text moves it.
std::string_view DemoScript() {
  // The expect lines make a broken plugin fail the demo, not just tell a different story.
  return R"mws(
echo "Alice keeps her worn tools in a storage box; a dodo wanders by."
container toolbox desc="Tool box" box="Alice's tools"
item toolbox pick durability=20/100 time=2
item toolbox hatchet durability=55/100 time=3
item toolbox pick-blueprint durability=10/100 blueprint
item toolbox old-lamp durability=0/100 unrepairable
creature dodo
player alice
tick
expect log "Success structures loaded"

echo "She aims at the dodo, then at the box, and types the chat command each time."
aim alice dodo
chat alice /mendwell
expect reply alice "Mendwell" "Aim at a storage box and try again."
aim alice toolbox
tick
chat alice /mendwell
expect reply alice "Mendwell" "Automatic repair is ON for this box."
expect desc toolbox "Tool box - Mendwell: ON"
expect box toolbox "Alice's tools Mendwell: ON"

echo "Second by second the game repairs what it can; the blueprint and the lamp stay as they are."
tick
expect requests toolbox 2
tick
expect durability toolbox pick 20
tick
expect durability toolbox pick 100
tick
expect durability toolbox hatchet 100
expect durability toolbox pick-blueprint 10
expect durability toolbox old-lamp 0
expect requests toolbox 2

echo "She switches the box off: a worn pick stays worn. On again, it is repaired."
chat alice /mendwell
expect reply alice "Mendwell" "Automatic repair is OFF for this box."
expect desc toolbox "Tool box"
expect box toolbox "Alice's tools"
wear toolbox pick 70
tick 3
expect durability toolbox pick 70
chat alice /mendwell
expect reply alice "Mendwell" "Automatic repair is ON for this box."
tick 3
expect durability toolbox pick 100

echo "The pick wears down again, and the server restarts before the plugin sees it."
wear toolbox pick 35
restart
expect desc toolbox "Tool box - Mendwell: ON"
tick
expect log "Success structures loaded"
tick 2
expect durability toolbox pick 100

echo "An operator switches repairs off in config.json, leaves a trailing comma, and reloads."
player admin admin=yes
config text="{ \"Mendwell\": { \"Enabled\": false, \"ChatCommand\": \"/mendwell\", } }"
console admin Mendwell.Reload
expect log "not valid JSON"
expect server admin "ArkApi/Plugins/Mendwell/config.json is not valid JSON at line 1, column 63: syntax error while parsing object key - unexpected '}'; expected string literal (mendwell-check-config on the file says what to change)" 1 0 0 1

echo "The broken file is refused and the working configuration stays: repairs go on."
wear toolbox hatchet 10
tick 4
expect durability toolbox hatchet 100
)mws";
}

}  // namespace mendwell::sim

"""The table of scenarios (scenarios.py) as one platform runs it: the
platform's differences applied and the placeholders filled with its paths."""

import re

from scenarios import PLATFORMS, RECORDER, SCENARIOS, STARTED

PLACEHOLDER = re.compile(r"\{[a-z]+\}")
KEYS = ("name", "command", "files", "environment", "events", "record", "platforms")


def fill(value, places):
    """`value` (a text, or lists and dicts of texts) with each {name} of
    `places` replaced; a placeholder left over is a fault of the table."""
    if isinstance(value, str):
        for name, text in places.items():
            value = value.replace("{" + name + "}", text)
        left = PLACEHOLDER.search(value)
        if left:
            raise ValueError(f"no value for {left.group()} in {value!r}")
        return value
    if isinstance(value, list):
        return [fill(item, places) for item in value]
    if isinstance(value, dict):
        return {fill(key, places): fill(item, places) for key, item in value.items()}
    return value


def names():
    """The scenarios' names, in the table's order."""
    return [scenario["name"] for scenario in SCENARIOS]


def scenario_for(platform, name, exe, folder, installer):
    """The scenario `name` as `platform` runs it, given the program's path and
    folder as the program sees them and the installer's file name."""
    if platform not in PLATFORMS:
        raise ValueError(f"unknown platform {platform!r}")
    scenario = next(scenario for scenario in SCENARIOS if scenario["name"] == name)
    unknown = set(scenario) - set(KEYS)
    if unknown:
        raise ValueError(f"{name}: unknown keys {sorted(unknown)}")
    unknown = set(scenario.get("platforms", {})) - set(PLATFORMS)
    if unknown:
        raise ValueError(f"{name}: unknown platforms {sorted(unknown)}")
    own = dict(scenario)
    own.update(own.pop("platforms", {}).get(platform, {}))
    own.setdefault("files", {})
    own.setdefault("environment", {})
    places = {"exe": exe, "dir": folder, "qdir": folder.replace("\\", "\\\\"),
              "installer": installer}
    return fill(own, places)


def comparable(events):
    """Transcript events in a form to compare exactly, keys in their order;
    a launch's result above 32 is the shell's "started", whatever number."""
    lines = []
    for event in events:
        items = list(event.items())
        if event.get("event") == "launch" and isinstance(event.get("result"), int) \
                and event["result"] > 32:
            items = [(key, STARTED if key == "result" else value) for key, value in items]
        lines.append(items)
    return lines


def is_recorder(content):
    return content is RECORDER

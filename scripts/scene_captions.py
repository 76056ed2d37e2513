"""What the scene generators share for captions that follow the player's language."""


def localised_captions(objects, captions):
    """Gives every text that shows one of `captions`, and every drop-down whose options are all among
    them, the component that keeps it in the player's language."""
    for o in objects:
        comps = o.get("components", [])
        if not any(c["type"] == "LocalizedText" for c in comps):
            for c in comps:
                fields = c.get("fields", {})
                if c["type"] == "Text" and fields.get("text") in captions:
                    comps.append({"type": "LocalizedText", "fields": {"term": fields["text"]}})
                    break
                options = fields.get("options", [])
                if c["type"] == "Dropdown" and options and all(x in captions for x in options):
                    comps.append({"type": "LocalizedText", "fields": {"options": list(options)}})
                    break
        localised_captions(o.get("children", []), captions)
    return objects

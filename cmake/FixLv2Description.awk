# Corrects two things in the dsp.ttl that JUCE 7.0.5's LV2 helper writes:
# - the scale points of a choice or switch parameter carry normalised values
#   (0, 0.111111, ...) while hosts send the parameter's plain value back: they
#   become the plain values (minimum + point index: 0, 1, ..., 9);
# - an empty vendor web site or e-mail is written as <>, which names the file
#   itself: those lines go.
/^plug:/ { enumeration = 0; point = 0; minimum = 0 }
/^\tlv2:minimum / { minimum = $2 + 0 }
/lv2:enumeration/ { enumeration = 1 }
/^\t\tfoaf:(homepage|mbox) <> ;$/ { next }
enumeration && /^\t\trdf:value / { sub(/rdf:value [^ ;]+/, "rdf:value " (minimum + point)); point++ }
{ print }

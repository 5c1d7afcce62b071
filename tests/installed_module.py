"""The module as installed under a prefix, imported with no setting but its path: the package
answers a band, or, where this Python has no numpy to import the package with, its extension
loads and lists the models.

    python3 installed_module.py SITE_PACKAGES
"""

import glob
import os
import sys

site = sys.argv[1]
extensions = glob.glob(os.path.join(site, "nlnm_rms", "_core*.so"))
assert len(extensions) == 1, extensions
try:
    import numpy  # noqa: F401
except ImportError:
    # The extension alone, imported from its own folder as a module of its own.
    sys.path.insert(0, os.path.dirname(extensions[0]))
    import _core as core

    assert core.models() == ["nlnm", "nhnm"], core.models()
    print(f"{extensions[0]} loads; this Python has no numpy to import the package with")
    sys.exit(0)
import nlnm_rms

assert nlnm_rms.__file__.startswith(site), nlnm_rms.__file__
assert nlnm_rms._core.__file__ == extensions[0], nlnm_rms._core.__file__
acceleration = nlnm_rms.band(0.1, 1).acceleration
assert 3.4e-8 < acceleration < 3.41e-8, acceleration
print(f"{nlnm_rms.__file__} answers")

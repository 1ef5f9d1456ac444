"""python3 -m lernprogramme_check: the command line, on the cases of the source tree the
package stands in (<root>/<program>/tests)."""

import sys

from .command_line import main

sys.exit(main())

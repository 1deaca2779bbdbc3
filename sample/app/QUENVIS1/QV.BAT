#!/bin/sh
# Start command of the Quennoral Vistrak sample: shows that the installed
# copy runs.
echo "Quennoral Vistrak 4.0 (sample edition)"
echo "Installed and ready. Nothing more happens in this stand-in."

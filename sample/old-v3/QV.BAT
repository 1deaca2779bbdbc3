#!/bin/sh
echo "Quennoral Vistrak 3 (old sample edition)"

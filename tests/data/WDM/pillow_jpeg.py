# Pillow as the independent JPEG codec of the WDM family's tests.
#   encode jpeg-path width height: writes a JPEG of a deterministic picture.
#   decode jpeg-path rgb-path: writes Pillow's decode as RGB rows (top row
#   first).
# Prints {"width": w, "height": h} of the picture.
import json
import sys

from PIL import Image

if sys.argv[1] == "encode":
    jpeg_path, width, height = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    picture = Image.new("RGB", (width, height))
    picture.putdata([((x * 7 + y) % 256, (y * 5) % 256, (x * y) % 256) for y in range(height) for x in range(width)])
    picture.save(jpeg_path, "JPEG", quality=90)
else:
    jpeg_path, rgb_path = sys.argv[2], sys.argv[3]
    with Image.open(jpeg_path) as picture:
        picture = picture.convert("RGB")
        with open(rgb_path, "wb") as out:
            out.write(picture.tobytes())
print(json.dumps({"width": picture.width, "height": picture.height}))

#!/usr/bin/env python3
"""Makes the program's pictures in this folder.

Icons are rendered from the Tango icon library (public domain; Debian package
tango-icon-theme); the banner, the edition badge and the about picture are drawn
here. Needs rsvg-convert (librsvg2-bin), python3-pil and fonts-noto-cjk. The
pictures are committed, so the build never runs this.
"""
import io
import math
import os
import subprocess

from PIL import Image, ImageDraw, ImageFilter, ImageFont

TANGO = "/usr/share/icons/Tango/scalable"
HERE = os.path.dirname(os.path.abspath(__file__))
CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"

# name -> (Tango icon, size in pixels)
ICONS = {
    # module bar (36 pixels)
    "hand_32.png": ("mimetypes/x-office-spreadsheet.svg", 36),
    "buy32.png": ("mimetypes/package-x-generic.svg", 36),
    "stock.png": ("apps/system-file-manager.svg", 36),
    "money.png": ("apps/accessories-calculator.svg", 36),
    "analyse.png": ("apps/utilities-system-monitor.svg", 36),
    "company_32.png": ("apps/system-users.svg", 36),
    # toolbar (24 pixels)
    "add24.png": ("actions/list-add.svg", 24),
    "edit24.png": ("apps/accessories-text-editor.svg", 24),
    "delete24.png": ("places/user-trash.svg", 24),
    "search24.png": ("actions/system-search.svg", 24),
    "export24.png": ("mimetypes/x-office-spreadsheet.svg", 24),
    "refresh24.png": ("actions/view-refresh.svg", 24),
    "import24.png": ("actions/document-open.svg", 24),
    # menu (16 pixels)
    "dollar.png": ("apps/accessories-calculator.svg", 16),
    # program icon
    "tallyra.png": ("mimetypes/x-office-spreadsheet.svg", 64),
}

# menu pictures delivered as .ico
ICO = {
    "open.ico": "actions/document-open.svg",
    "folder download.ico": "mimetypes/package-x-generic.svg",
    "card edit.ico": "apps/system-file-manager.svg",
    "bar chart-2.ico": "apps/utilities-system-monitor.svg",
}


def render(svg, size):
    png = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), os.path.join(TANGO, svg)],
                         check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


def gradient(w, h, top, bottom):
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / max(1, h - 1)
        d.line([(0, y), (w, y)], fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    return img


def curves(img, count, amplitude, alpha):
    w, h = img.size
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    for i in range(count):
        phase = i * 0.9
        base = h * (0.25 + 0.5 * i / max(1, count - 1))
        pts = [(x, base + amplitude * math.sin(x / w * 2 * math.pi + phase)) for x in range(0, w + 1, 2)]
        d.line(pts, fill=(255, 255, 255, alpha), width=2)
    layer = layer.filter(ImageFilter.GaussianBlur(0.6))
    return Image.alpha_composite(img.convert("RGBA"), layer)


def banner():
    # Login banner: 2743 x 572 layout units, about 600 x 143 pixels.
    img = curves(gradient(600, 143, (40, 96, 170), (120, 175, 230)), 4, 14, 110)
    d = ImageDraw.Draw(img)
    d.text((28, 38), "Quenmar店铺帐本软件", font=ImageFont.truetype(CJK, 34), fill="white")
    d.text((30, 92), "进货 · 销售 · 库存 · 利润 一本清", font=ImageFont.truetype(CJK, 16),
           fill=(230, 240, 255))
    img.convert("RGB").save(os.path.join(HERE, "login.png"))


def badge():
    # Neutral badge of the online-shop edition, 140 x 35 pixels.
    img = Image.new("RGBA", (140, 35), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, 139, 34], radius=8, fill=(255, 120, 20))
    font = ImageFont.truetype(CJK, 18)
    text = "网店版"
    box = d.textbbox((0, 0), text, font=font)
    d.text(((140 - (box[2] - box[0])) / 2 - box[0], (35 - (box[3] - box[1])) / 2 - box[1]), text,
           font=font, fill="white")
    img.save(os.path.join(HERE, "taobao_logo.png"))


def about():
    # About-box picture: light blue with white curves, 145 x 386 pixels, no text.
    img = gradient(145, 386, (150, 200, 240), (200, 228, 250))
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    for i in range(6):
        cx, cy, r = -40 + i * 12, 80 + i * 55, 120 + i * 10
        d.arc([cx - r, cy - r, cx + r, cy + r], 300, 60, fill=(255, 255, 255, 150), width=2)
    img = Image.alpha_composite(img.convert("RGBA"), layer.filter(ImageFilter.GaussianBlur(0.7)))
    img.convert("RGB").save(os.path.join(HERE, "canshu.jpg"), quality=92)


def main():
    for name, (svg, size) in ICONS.items():
        render(svg, size).save(os.path.join(HERE, name))
    for name, svg in ICO.items():
        render(svg, 32).save(os.path.join(HERE, name), sizes=[(16, 16), (32, 32)])
    banner()
    badge()
    about()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the account answers of the fake node agent's demo run.

The output, client/cmd/fake_node_agent/scenarios/demo.d/auth.json, holds a demo account that can
sign in, register, reset its password, edit its profile and manage its space certificates, and
three captcha images drawn here as small PNG files (base64 in the scenario), and the profile's
active space. The scenario flags ("auth", "captcha", "realName", "teamTrust", "publicTrust",
"activeSpace") remember what the demo user did.

    python3 scripts/make_auth_demo.py
"""

import base64
import hashlib
import json
import os
import random
import struct
import zlib

DEMO_EMAIL = "demo@corvane.dev"
DEMO_PASSWORD = "corvane-demo"
RESET_CODE = "246810"
CAPTCHAS = [("demo-captcha-1", "K7M2"), ("demo-captcha-2", "R4WX"), ("demo-captcha-3", "9HPT")]

# 5 x 7 glyphs of the characters the captchas use.
GLYPHS = {
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
}

WIDTH, HEIGHT, SCALE = 120, 40, 4


def png(pixels):
    """An 8-bit RGB PNG of rows of (r, g, b) tuples."""
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def captcha(text, seed):
    rng = random.Random(seed)
    pixels = [[(236 + rng.randint(0, 12), 240 + rng.randint(0, 10), 248) for _ in range(WIDTH)] for _ in range(HEIGHT)]
    # Noise lines under the text.
    for _ in range(4):
        y0, y1 = rng.randint(4, HEIGHT - 5), rng.randint(4, HEIGHT - 5)
        colour = (rng.randint(150, 200), rng.randint(160, 210), rng.randint(190, 230))
        for x in range(WIDTH):
            y = y0 + (y1 - y0) * x // WIDTH
            pixels[y][x] = colour
    left = (WIDTH - len(text) * (5 * SCALE + 6)) // 2
    for index, char in enumerate(text):
        ink = (rng.randint(20, 70), rng.randint(40, 90), rng.randint(110, 170))
        x0 = left + index * (5 * SCALE + 6)
        y0 = (HEIGHT - 7 * SCALE) // 2 + rng.randint(-3, 3)
        for gy, line in enumerate(GLYPHS[char]):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for dy in range(SCALE):
                        for dx in range(SCALE):
                            x, y = x0 + gx * SCALE + dx, y0 + gy * SCALE + dy
                            if 0 <= x < WIDTH and 0 <= y < HEIGHT:
                                pixels[y][x] = ink
    for _ in range(60):
        pixels[rng.randint(0, HEIGHT - 1)][rng.randint(0, WIDTH - 1)] = (rng.randint(90, 160),) * 3
    return png(pixels)


def digest(password):
    return hashlib.sha256(password.encode("utf-8")).hexdigest()


def ts(text):
    return text


def trust(space, status, **extra):
    info = {"success": True, "spaceId": space, "status": status, "scope": "OS_TRUST_SCOPE_CURRENT_USER", "os": "Linux"}
    info.update(extra)
    return info


def certificate(space, installed):
    details = {
        "fingerprintSha256": "4F:1A:9C:22:7E:D0:5B:83:61:AF:0C:3E:9D:47:B2:18:E5:70:C4:2B:96:DA:13:8F:5E:A1:07:6C:F3:29:B8:44"
        if space == "public" else
        "A2:7D:40:E9:1C:85:3F:B6:22:D1:08:9A:C7:54:6E:F0:13:BB:49:2C:E8:75:A0:1D:6F:93:C2:58:0B:E4:37:9F",
        "subject": "CN=Corvane Space CA, O=" + space,
        "issuer": "CN=Corvane Root CA",
        "notBefore": ts("2026-01-01T00:00:00Z"),
        "notAfter": ts("2026-12-31T00:00:00Z" if space != "public" else "2028-06-30T00:00:00Z"),
        "lastVerifiedAt": ts("2026-12-15T08:30:00Z"),
    }
    if installed:
        return trust(space, "OS_TRUST_STATUS_INSTALLED", installLocation="/usr/local/share/ca-certificates/corvane", **details)
    return trust(space, "OS_TRUST_STATUS_NOT_INSTALLED", **details)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "client/cmd/fake_node_agent/scenarios/demo.d/auth.json")
    service = "/vantrel.facade.auth.AuthFacadeService/"
    images = {cid: base64.b64encode(captcha(answer, index)).decode() for index, (cid, answer) in enumerate(CAPTCHAS)}
    user = {"userId": "user-demo", "displayName": "林安", "email": DEMO_EMAIL, "status": "USER_STATUS_ACTIVE"}

    # The captchas take turns: each answer moves the flag to the next image.
    captcha_rules = []
    for index, (cid, _) in enumerate(CAPTCHAS):
        after = str((index + 1) % len(CAPTCHAS))
        states = [str(index)] + ([""] if index == 0 else [])
        for state in states:
            captcha_rules.append({"whenState": {"captcha": state}, "setState": {"captcha": after},
                                  "response": {"challengeId": cid, "imagePng": images[cid],
                                               "expiresAt": "2030-01-01T00:00:00Z"}})

    login_rules = []
    for cid, answer in CAPTCHAS:
        for typed in (answer, answer.lower()):
            proof = {"challengeId": cid, "answer": typed}
            login_rules.append({"match": {"request": {"email": DEMO_EMAIL, "passwordHash": digest(DEMO_PASSWORD),
                                                      "captcha": proof}},
                                "setState": {"auth": "in"},
                                "response": {"success": True, "message": "登录成功", "user": user,
                                             "spaceIds": ["public", "space-team"], "syncedCertCount": 2,
                                             "defaultSpaceId": "public"}})
            login_rules.append({"match": {"request": {"captcha": proof}},
                                "response": {"success": False, "message": "邮箱或密码错误"}})
    login_rules.append({"response": {"success": False, "message": "验证码错误或已过期，请重新输入"}})

    signed_in = {"loggedIn": True, "userId": "user-demo", "email": DEMO_EMAIL, "displayName": "林安",
                 "validCertCount": 2, "expiredCertCount": 0, "nearestExpiry": "2026-12-31T00:00:00Z",
                 "activeProfileId": "profile-demo", "profileRuntimeState": "PROFILE_RUNTIME_STATE_READY",
                 "nodeId": "node-demo-7f3a", "profileGeneration": "3"}
    signed_out = {"loggedIn": False, "nodeId": "node-demo-7f3a", "profileRuntimeState": "PROFILE_RUNTIME_STATE_LOGGED_OUT"}
    pem = base64.b64encode(b"-----BEGIN CERTIFICATE-----\nMIIBdemoCorvaneSpaceCA\n-----END CERTIFICATE-----\n").decode()

    def single_trust(space, flag, installed_by_default):
        on, off = certificate(space, True), certificate(space, False)
        return [{"match": {"request": {"spaceId": space}}, "whenState": {flag: "installed"}, "response": on},
                {"match": {"request": {"spaceId": space}}, "whenState": {flag: "removed"}, "response": off},
                {"match": {"request": {"spaceId": space}}, "response": on if installed_by_default else off}]

    def listed(public_on, team_on):
        return {"success": True, "statuses": [certificate("public", public_on), certificate("space-team", team_on)]}

    methods = {
        service + "CreateAuthCaptcha": captcha_rules,
        service + "Login": login_rules,
        service + "Register": [{"response": {"success": True, "userId": "user-new",
                                             "message": "注册成功，验证邮件已发送，请在 24 小时内完成激活"}}],
        service + "ResendEmailVerification": [{"response": {"success": True, "message": "验证邮件已重新发送"}}],
        service + "RequestPasswordReset": [{"response": {"success": True, "message": "重置代码已发送到邮箱"}}],
        service + "CompletePasswordReset": [
            {"match": {"request": {"resetCode": RESET_CODE}},
             "response": {"success": True, "message": "密码已重置，请使用新密码登录"}},
            {"response": {"success": False, "message": "重置代码无效或已过期"}}],
        service + "GetAuthStatus": [{"whenState": {"auth": "in"}, "response": signed_in}, {"response": signed_out}],
        service + "Logout": [{"setState": {"auth": ""}, "response": {"success": True}}],
        service + "GetProfile": [{"whenState": {"auth": "in"}, "response": {"success": True, "user": user}},
                                 {"response": {"success": False, "message": "未登录"}}],
        service + "UpdateProfile": [{"response": {"success": True, "user": user}}],
        service + "ChangePassword": [
            {"match": {"request": {"oldPasswordHash": digest(DEMO_PASSWORD)}}, "response": {"success": True}},
            {"response": {"success": False, "message": "当前密码不正确"}}],
        service + "DeleteAccount": [
            {"match": {"request": {"passwordHash": digest(DEMO_PASSWORD)}}, "setState": {"auth": ""},
             "response": {"success": True}},
            {"response": {"success": False, "message": "密码不正确，账户未注销"}}],
        service + "VerifyRealName": [{"setState": {"realName": "pending"}, "response": {"success": True}}],
        service + "GetRealNameStatus": [
            {"whenState": {"realName": "pending"}, "response": {"success": True, "status": "REAL_NAME_STATUS_PENDING"}},
            {"response": {"success": True, "status": "REAL_NAME_STATUS_NOT_VERIFIED"}}],
        service + "ListProfiles": [{"response": {"success": True, "activeProfileId": "profile-demo", "profiles": [
            {"profileId": "profile-demo", "email": DEMO_EMAIL, "displayName": "林安", "active": True},
            {"profileId": "profile-old", "email": "chen@example.com", "displayName": "", "active": False}]}}],
        service + "DeleteLocalProfile": [{"response": {"success": True, "message": "本机账号数据已删除"}}],
        service + "UnbindCurrentDevice": [{"setState": {"auth": ""},
                                           "response": {"success": True, "message": "此设备已解绑"}}],
        service + "SyncCertificates": [{"response": {"success": True, "syncedCount": 2, "message": "证书已刷新"}}],
        service + "GetOSTrustStatus": single_trust("public", "publicTrust", True) +
                                      single_trust("space-team", "teamTrust", False),
        service + "ListOSTrustStatuses": [
            {"whenState": {"teamTrust": "installed", "publicTrust": ""}, "response": listed(True, True)},
            {"whenState": {"teamTrust": "installed", "publicTrust": "removed"}, "response": listed(False, True)},
            {"whenState": {"publicTrust": "removed"}, "response": listed(False, False)},
            {"response": listed(True, False)}],
        service + "InstallSpaceTrustAnchor": [
            {"match": {"request": {"spaceId": "space-team"}}, "setState": {"teamTrust": "installed"},
             "response": certificate("space-team", True)},
            {"match": {"request": {"spaceId": "public"}}, "setState": {"publicTrust": "installed"},
             "response": certificate("public", True)}],
        service + "RemoveSpaceTrustAnchor": [
            {"match": {"request": {"spaceId": "space-team"}}, "setState": {"teamTrust": "removed"},
             "response": certificate("space-team", False)},
            {"match": {"request": {"spaceId": "public"}}, "setState": {"publicTrust": "removed"},
             "response": certificate("public", False)}],
        service + "ExportSpaceTrustAnchor": [
            {"match": {"request": {"spaceId": "space-team"}},
             "response": {"success": True, "certificatePem": pem, "filename": "space-team-ca.pem"}},
            {"response": {"success": True, "certificatePem": pem}}],
    }
    # The active space of the demo profile, which the user menu switches.
    identity = "/vantrel.facade.identity.ProfileIdentityService/"

    def active(space, revision):
        return {"success": True, "snapshot": {"authority": {"profileId": "profile-demo", "generation": "3"},
                                              "spaceId": space, "revision": revision,
                                              "updatedAt": "2026-12-15T08:00:00Z"}}

    methods[identity + "GetActiveSpace"] = [
        {"whenState": {"activeSpace": "space-team"}, "response": active("space-team", "2")},
        {"response": active("public", "1")}]
    methods[identity + "SetActiveSpace"] = [
        {"match": {"request": {"spaceId": space}}, "setState": {"activeSpace": space}, "response": active(space, revision)}
        for space, revision in (("public", "3"), ("space-team", "2"))]
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"comment": "Written by scripts/make_auth_demo.py: demo account " + DEMO_EMAIL + " / " + DEMO_PASSWORD
                   + "; captcha answers " + ", ".join(a for _, a in CAPTCHAS) + "; reset code " + RESET_CODE,
                   "methods": methods}, f, ensure_ascii=False, indent=1)
        f.write("\n")
    for cid, answer in CAPTCHAS:
        print(cid, answer)


if __name__ == "__main__":
    main()

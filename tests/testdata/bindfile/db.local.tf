resource "zarvok_dns_zone" "localhost" {
  name   = "localhost"
  zone   = "localhost."
  public = true
}

#  Serial  Refresh  Retry  Expire  Negative Cache TTL
resource "zarvok_dns_recordset" "localhost-SOA" {
  zone_id = zarvok_dns_zone.localhost.id
  name    = "localhost."
  type    = "SOA"
  ttl     = "604800"
  data    = ["localhost. root.localhost. 2 604800 86400 2419200 604800"]
}

resource "zarvok_dns_recordset" "localhost-NS" {
  zone_id = zarvok_dns_zone.localhost.id
  name    = "localhost."
  type    = "NS"
  ttl     = "604800"
  data    = ["localhost."]
}

resource "zarvok_dns_recordset" "localhost-A" {
  zone_id = zarvok_dns_zone.localhost.id
  name    = "localhost."
  type    = "A"
  ttl     = "604800"
  data    = ["127.0.0.1"]
}

resource "zarvok_dns_recordset" "localhost-AAAA" {
  zone_id = zarvok_dns_zone.localhost.id
  name    = "localhost."
  type    = "AAAA"
  ttl     = "604800"
  data    = ["::1"]
}
